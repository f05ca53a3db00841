#!/usr/bin/python3
"""Two loopback HTTPS servers for the TLS test of web_tests (tls_pair.sh).

Usage: tls_server.py TRUSTED_CERT TRUSTED_KEY OTHER_CERT OTHER_KEY PORTS_FILE

Both listen on 127.0.0.1 (ports picked by the system) and answer every GET
with one small page naming the server. Their ports go to PORTS_FILE as
"trusted other" once both listen. The servers stop when standard input
closes or after 120 seconds, whichever comes first.
"""
import http.server
import os
import ssl
import sys
import threading

PAGE = b"<html><title>tls page</title><body>over TLS</body></html>"


class Page(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=gbk")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


def serve(cert, key):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    trusted_cert, trusted_key, other_cert, other_key, ports_file = sys.argv[1:6]
    ports = (serve(trusted_cert, trusted_key), serve(other_cert, other_key))
    with open(ports_file + ".tmp", "w") as out:
        out.write("%d %d\n" % ports)
    os.replace(ports_file + ".tmp", ports_file)
    done = threading.Event()

    def watch_input():
        sys.stdin.read()
        done.set()

    threading.Thread(target=watch_input, daemon=True).start()
    done.wait(120)


if __name__ == "__main__":
    main()
