// Pattern translation: ECMAScript regular-expression syntax -> the syntax of
// the Boost.Regex engine that `RegexObject` runs.
//
// Callers write patterns in ECMAScript (3rd edition) syntax, the syntax of
// script regular-expression engines; Boost's Perl syntax reads many of them
// differently. `TranslatePattern` reads the pattern once and writes every
// element in a form that means in Boost exactly what it means in ECMAScript
// (the list is beside it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vb {

// Stand-ins of the carriage return and the form feed while matching.
inline constexpr wchar_t kEngineCarriageReturn = 0xFDD0;
inline constexpr wchar_t kEngineFormFeed = 0xFDD1;
inline wchar_t ToEngineChar(wchar_t c) {
  return c == L'\r' ? kEngineCarriageReturn : c == L'\f' ? kEngineFormFeed : c;
}
inline wchar_t FromEngineChar(wchar_t c) {
  return c == kEngineCarriageReturn ? L'\r' : c == kEngineFormFeed ? L'\f' : c;
}

// Case folding of script engines, one entry per UTF-16 unit: a character
// stands for its upper-case form when that is one character, except that a
// non-ASCII character never folds onto an ASCII one. Made once.
const wchar_t* ScriptCaseFold();

// The Boost form of an ECMAScript pattern, or nothing when the pattern is
// not valid ECMAScript; compile it with Perl syntax and `no_mod_s` (and
// `icase` when ignoring case), and match it against a subject made of
// `ToEngineChar`. `multiline` decides what "^" and "$" mean. Texts are
// UTF-16. What it writes:
//  - a backslash before anything that is not an ECMAScript escape stands for
//    that character (\< is "<", \A is "A"; Boost would read word starts,
//    buffer anchors, \Q quoting and the like);
//  - "." is any character but a line feed. Boost's own dot, the fastest way
//    to match one character, also stops at "\r", form feed and the Unicode
//    line separators; so while matching, the subject's carriage returns and
//    form feeds are stood in for by two noncharacters (`ToEngineChar`), and
//    the pattern's own mentions of them are written the same way. The
//    subject, in the GBK repertoire, holds neither noncharacter nor any of
//    the Unicode separators;
//  - \d \w \s and their negations, and \b \B, use the ECMAScript sets (ASCII
//    digits and word characters; Boost's would take in Chinese characters);
//  - "^" and "$" match at the ends of the subject, or, multiline, also next
//    to a line feed (only there);
//  - brackets hold characters, ranges and the class escapes only: "[:",
//    "[=" and "[." are plain characters, "[]" matches nothing, "[^]" any one
//    character;
//  - back-references name a group by up to two digits and match the empty
//    text while their group has captured nothing; a number beyond the
//    groups is an octal escape or a plain digit, as script engines read it;
//  - a "{" that starts no valid quantifier, and a lone "}" or "]", are plain
//    characters;
//  - group forms other than (?: (?= (?!, and quantifiers that follow nothing
//    or another quantifier (Boost's possessive a*+), are syntax errors.
//  - ignoring case, a set matches a character when it holds one of the same
//    folded form (Boost would fold only the ends of each range).
// Literal characters and back-references are left to the engine, which
// folds case with `ScriptCaseFold` (its traits).
std::optional<std::wstring> TranslatePattern(std::wstring_view pattern, bool multiline, bool ignoreCase);

}  // namespace vb
