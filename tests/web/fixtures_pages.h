// GBK page fixtures (the bytes as a page arrives), generated from the text
// in the comment above each one.
#pragma once

#include <string_view>

namespace vb::fixtures {

// <html><head><title>中国中车(601766) 公司资料</title></head><body>
// <div class="hd"><SPAN>公司名称：</SPAN><span class="tip">不计入</span><span>中国中车股份有限公司</span></div>
// <table><tr><td><span>所属地域：</span><span>北京</span></td></tr>
// <tr><td><span>英文名称：
// CRRC</span></td></tr>
// <tr><td><span>所属行业：</span><span>交运设备 — 铁路设备</span></td></tr>
// <tr><td><span>主营业务：铁路机车车辆、城市轨道车辆的研发、制造</span></td></tr>
// </table></body></html>
inline constexpr std::string_view kCompanyPageGbk =
    "<html><head><title>\xD6\xD0\xB9\xFA\xD6\xD0\xB3\xB5(601766) \xB9\xAB\xCB\xBE\xD7\xCA\xC1\xCF</title></head><body>\x0D\x0A"
    "<div class=\x22hd\x22><SPAN>\xB9\xAB\xCB\xBE\xC3\xFB\xB3\xC6\xA3\xBA</SPAN><span class=\x22tip\x22>\xB2\xBB\xBC\xC6\xC8\xEB</span><span>\xD6\xD0\xB9\xFA\xD6\xD0\xB3\xB5\xB9\xC9\xB7\xDD\xD3\xD0\xCF\xDE\xB9\xAB\xCB\xBE</span></div>\x0D\x0A"
    "<table><tr><td><span>\xCB\xF9\xCA\xF4\xB5\xD8\xD3\xF2\xA3\xBA</span><span>\xB1\xB1\xBE\xA9</span></td></tr>\x0D\x0A"
    "<tr><td><span>\xD3\xA2\xCE\xC4\xC3\xFB\xB3\xC6\xA3\xBA\x0D\x0A"
    "CRRC</span></td></tr>\x0D\x0A"
    "<tr><td><span>\xCB\xF9\xCA\xF4\xD0\xD0\xD2\xB5\xA3\xBA</span><span>\xBD\xBB\xD4\xCB\xC9\xE8\xB1\xB8 \xA1\xAA \xCC\xFA\xC2\xB7\xC9\xE8\xB1\xB8</span></td></tr>\x0D\x0A"
    "<tr><td><span>\xD6\xF7\xD3\xAA\xD2\xB5\xCE\xF1\xA3\xBA\xCC\xFA\xC2\xB7\xBB\xFA\xB3\xB5\xB3\xB5\xC1\xBE\xA1\xA2\xB3\xC7\xCA\xD0\xB9\xEC\xB5\xC0\xB3\xB5\xC1\xBE\xB5\xC4\xD1\xD0\xB7\xA2\xA1\xA2\xD6\xC6\xD4\xEC</span></td></tr>\x0D\x0A"
    "</table></body></html>\x0D\x0A";

// <html><body><ul class="gnContent">
// <li class="first"><a href="/gn/1.html" tag="高铁">高铁</a></li>
// <li><a href="/gn/2.html" tag="一带一路">一带一路</a></li>
// <li><a href="/gn/3.html" title="x" tag="央企国资改革">央企改革</a></li>
// <li><a href="/gn/4.html">无标签</a></li>
// </ul></body></html>
inline constexpr std::string_view kConceptPageGbk =
    "<html><body><ul class=\x22gnContent\x22>\x0D\x0A"
    "<li class=\x22""first\x22><a href=\x22/gn/1.html\x22 tag=\x22\xB8\xDF\xCC\xFA\x22>\xB8\xDF\xCC\xFA</a></li>\x0D\x0A"
    "<li><a href=\x22/gn/2.html\x22 tag=\x22\xD2\xBB\xB4\xF8\xD2\xBB\xC2\xB7\x22>\xD2\xBB\xB4\xF8\xD2\xBB\xC2\xB7</a></li>\x0D\x0A"
    "<li><a href=\x22/gn/3.html\x22 title=\x22x\x22 tag=\x22\xD1\xEB\xC6\xF3\xB9\xFA\xD7\xCA\xB8\xC4\xB8\xEF\x22>\xD1\xEB\xC6\xF3\xB8\xC4\xB8\xEF</a></li>\x0D\x0A"
    "<li><a href=\x22/gn/4.html\x22>\xCE\xDE\xB1\xEA\xC7\xA9</a></li>\x0D\x0A"
    "</ul></body></html>\x0D\x0A";

}  // namespace vb::fixtures
