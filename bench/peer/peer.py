#!/usr/bin/env python3
"""The Python peer of the compared benchmarks: the same work on the same
inputs, with the standard library only (http.client, re, json,
bytes.decode('gbk')), run natively by the Python 3 on PATH (bench/run.sh
starts the interpreter itself, as sys.executable names it, never a shim).

  peer.py page_path FOLDER [ROUNDS]   the company pages and the quote list
  peer.py kind4 FOLDER [ROUNDS]       the data-centre document: parse, rows, export
  peer.py http URL_FILE [ROUNDS]      kept-alive GETs of the same pages
  peer.py fetch URL_FILE              a bare kept-alive client: every URL once,
                                      the body read and nothing else done

FOLDER holds what bench-inputs fetched from the sample service. Each prints
"RESULT <name> <min> <median> <unit>" lines over its rounds, as the
project's benchmarks do, and writes its outputs beside theirs so that
bench/run.sh can check both sides produced the same bytes.
"""
import http.client
import json
import math
import os
import re
import resource
import statistics
import sys
import time
import urllib.parse

SPAN = re.compile(r"<span>(.*?)</span>", re.IGNORECASE | re.MULTILINE)
LABELLED_SPAN = re.compile(r"主营业务：</[a-z][a-z0-9]*>[ \t\u3000]*<span>(.*?)</span>", re.IGNORECASE | re.MULTILINE)
ROW = re.compile('"' + "(.*?)," * 25 + '(.*?)"', re.IGNORECASE | re.MULTILINE)
LEADING_NUMBER = re.compile(r"\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?")


def main_business(text):
    """The span after the label 主营业务：, else the sixth plain span, as the program reads it."""
    labelled = LABELLED_SPAN.search(text)
    if labelled:
        return labelled.group(1)
    spans = SPAN.findall(text)
    return spans[5] if len(spans) >= 6 else ""


def result(name, values, unit, what):
    print(f"RESULT {name} {min(values):.4f} {statistics.median(values):.4f} {unit}  # {what}", flush=True)


def progress_value(done, total):
    percent = round_half_away(done / total * 100, 0) if total > 0 else 0
    value = int(percent)
    return value + 1 if value < 10 else value


def round_half_away(value, decimals):
    scale = 10.0 ** decimals
    magnitude = math.floor((abs(value) + 1e-12) * scale + 0.5) / scale
    if magnitude == 0:
        return 0.0
    return -magnitude if value < 0 else magnitude


def number_text(value):
    return "0" if value == 0 else "%.13g" % value


def leading_number(value):
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return float(value)
    m = LEADING_NUMBER.match(value or "")
    return float(m.group(0)) if m else 0.0


def text_of(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return repr(value) if value != int(value) else str(int(value))
    return str(value)


def page_path(folder, rounds):
    pages = []
    for line in open(os.path.join(folder, "pages.txt"), encoding="ascii"):
        market, code = line.split()
        with open(os.path.join(folder, f"company_{code}.html"), "rb") as f:
            pages.append((market, code, f.read()))
    total = len(pages)
    total_text = str(total)
    per_page = []
    for r in range(rounds + 1):
        rows = []
        start = time.perf_counter()
        for i, (market, code, data) in enumerate(pages, 1):
            text = data.split(b"\0", 1)[0].decode("gbk", "replace")
            rows.append(["", "0" if market == "2" else market, code, "空值", main_business(text), "0.000"])
            value = progress_value(i, total)
            count_text = f"[{i}/{total_text}]"
            percent_text = f"已完成：{value}%"
        if r > 0:
            per_page.append((time.perf_counter() - start) * 1000 / total)
    result("page_path", per_page, "ms", f"ms per company page ({total} pages)")
    with open(os.path.join(folder, "page_texts.peer"), "w", encoding="utf-8", newline="\n") as out:
        for row in rows:
            out.write(row[4] + "\n")

    with open(os.path.join(folder, "quote_list.body"), "rb") as f:
        body = f.read()
    times = []
    for r in range(rounds + 1):
        start = time.perf_counter()
        # Into the GBK repertoire, as the program reads every UTF-8 answer.
        text = body.decode("utf-8", "replace").encode("gbk", "replace").decode("gbk").split("\0", 1)[0]
        stocks = [(m[0], m[1]) for m in ROW.findall(text)]
        if r > 0:
            times.append((time.perf_counter() - start) * 1000)
    result("quote_list", times, "ms", f"ms per quote list ({len(stocks)} rows)")


def kind4(folder, rounds):
    with open(os.path.join(folder, "datacentre.json"), "rb") as f:
        body = f.read()
    out_folder = os.path.join(folder, "peer")
    os.makedirs(out_folder, exist_ok=True)
    path = os.path.join(out_folder, "主控成本.txt")
    cold = None
    totals, parses, row_times, exports = [], [], [], []
    rows = None
    for r in range(rounds + 1):
        rows = None  # the previous rows are released before the round, as the project's are
        start = time.perf_counter()
        # The UTF-8 body parsed as it came: json.loads reads the bytes.
        records = json.loads(body)
        keys = list(range(len(records))) if isinstance(records, list) else list(records)
        parsed = time.perf_counter()
        n = len(keys)
        n_text = str(n)
        rows = []
        for i, key in enumerate(keys, 1):
            rec = records[key]
            code = text_of(rec.get("Code"))
            first = code[:1]
            flag = "1" if first in ("6", "9") else "" if first in ("1", "4", "5", "7", "8") else "0"
            share = number_text(round_half_away(leading_number(rec.get("JGCYD")) * 100, 2))
            c1 = "%.2f" % round_half_away(leading_number(rec.get("ZLCB")), 2)
            c20 = "%.2f" % round_half_away(leading_number(rec.get("ZLCB20R")), 2)
            c60 = "%.2f" % round_half_away(leading_number(rec.get("ZLCB60R")), 2)
            cell = (f"行业内:{text_of(rec.get('TotalScore'))}分, 机构参与度为:{share}%, "
                    f"属于[{text_of(rec.get('JGCYDType'))}], 最近1日主力成本:{c1}元, "
                    f"最近20日成本{c20}元, 最近60日成本{c60}元")
            rows.append(["", flag, code, "空值", cell, "0.000"])
            value = progress_value(i, n)
            count_text = f"[{i}/{n_text}]"
            percent_text = f"已完成：{value}%"
        filled = time.perf_counter()
        data = "".join(f"{row[1]}|{row[2]}|{row[4]}|{row[5]}\r\n" for row in rows).encode("gbk", "replace")
        with open(path + ".partial", "wb") as f:
            f.write(data)
        os.replace(path + ".partial", path)
        data = None
        end = time.perf_counter()
        figures = ((end - start) * 1000, (parsed - start) * 1000, (filled - parsed) * 1000, (end - filled) * 1000)
        if r == 0:
            cold = figures
            # ru_maxrss is in KiB on Linux: the peak resident set so far.
            peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
            records = None
            continue
        records = None
        totals.append(figures[0])
        parses.append(figures[1])
        row_times.append(figures[2])
        exports.append(figures[3])
    result("kind4_cold", [cold[0]], "ms", f"ms, cold (first run of the process), {len(rows)} records")
    result("kind4_cold_parse", [cold[1]], "ms", "cold: json.loads of the UTF-8 body")
    result("kind4_cold_rows", [cold[2]], "ms", "cold: rows with their texts")
    result("kind4_cold_export", [cold[3]], "ms", "cold: the export file")
    result("kind4_peak", [peak], "MiB", "peak resident set of the process after the cold run")
    result("kind4_warm", totals, "ms", "warm rounds: parse, rows, export")
    result("kind4_warm_parse", parses, "ms", "warm: json.loads of the UTF-8 body")
    result("kind4_warm_rows", row_times, "ms", "warm: rows with their texts")
    result("kind4_warm_export", exports, "ms", "warm: the export file")


HEADERS = {
    "Accept": "*/*",
    "Accept-Language": "zh-cn",
    "User-Agent": "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)",
    "Content-Type": "application/x-www-form-urlencoded",
}


def get(conn, url):
    """One GET as the program sends it (the five headers, no Accept-Encoding)."""
    parts = urllib.parse.urlsplit(url)
    conn.putrequest("GET", parts.path + ("?" + parts.query if parts.query else ""), skip_accept_encoding=True)
    for name, value in HEADERS.items():
        conn.putheader(name, value)
    conn.putheader("Referer", url)
    conn.endheaders()
    response = conn.getresponse()
    return response.status, response.read()


def bare_fetch(url_file):
    """Every URL once over one kept-alive connection; the body is read and
    dropped. bench/run.sh times the whole process."""
    urls = [line.strip() for line in open(url_file, encoding="ascii") if line.strip()]
    first = urllib.parse.urlsplit(urls[0])
    conn = http.client.HTTPConnection(first.hostname, first.port)
    for url in urls:
        status, body = get(conn, url)
        if status != 200 or not body:
            raise SystemExit(f"peer fetch: {url} answered {status}")
    conn.close()


def http_fetch(url_file, rounds):
    urls = [line.strip() for line in open(url_file, encoding="ascii") if line.strip()]
    first = urllib.parse.urlsplit(urls[0])
    conn = http.client.HTTPConnection(first.hostname, first.port)
    requests = []
    for url in urls:
        parts = urllib.parse.urlsplit(url)
        target = parts.path + ("?" + parts.query if parts.query else "")
        requests.append((target, {
            "Accept": "*/*",
            "Referer": url,
            "Accept-Language": "zh-cn",
            "User-Agent": "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)",
            "Content-Type": "application/x-www-form-urlencoded",
        }))
    times = []
    for r in range(rounds + 1):
        start = time.perf_counter()
        for target, headers in requests:
            # As the program sends it: no Accept-Encoding.
            conn.putrequest("GET", target, skip_accept_encoding=True)
            for name, value in headers.items():
                conn.putheader(name, value)
            conn.endheaders()
            response = conn.getresponse()
            body = response.read()
            if response.status != 200 or not body:
                raise SystemExit(f"peer http: {target} answered {response.status}")
        if r > 0:
            times.append((time.perf_counter() - start) * 1000 / len(requests))
    result("http_peer", times, "ms", f"ms per request, http.client kept-alive ({len(requests)} pages)")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command, target = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else None
    if command == "page_path":
        page_path(target, rounds or 15)
    elif command == "kind4":
        kind4(target, rounds or 5)
    elif command == "http":
        http_fetch(target, rounds or 7)
    elif command == "fetch":
        bare_fetch(target)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
