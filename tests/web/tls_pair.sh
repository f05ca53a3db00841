#!/usr/bin/env bash
# The TLS pair of web_tests: makes two certificate authorities and a
# certificate for localhost and 127.0.0.1 signed by each (fresh keys every
# run, in a temporary folder), starts two loopback HTTPS servers with them
# (tls_server.py, native python3: Wine offers no TLS server side), and runs
# the Tls cases of web_tests.exe under Wine. The cases trust the first
# authority through the test prefix's own root store and remove it again;
# the machine's trust is never touched. The servers stop when this script
# ends (their standard input closes) or after two minutes.
#
#   tls_pair.sh WEB_TESTS_EXE WINE_RUN
set -euo pipefail
exe=$1
wine_run=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

make_pair() {  # name: an authority and a server certificate it signs
  local name=$1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vellbrook test authority $name" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$work/$name-ca.key" -out "$work/$name-ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
    -keyout "$work/$name.key" -out "$work/$name.csr" 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    >"$work/$name.ext"
  openssl x509 -req -in "$work/$name.csr" -CA "$work/$name-ca.pem" -CAkey "$work/$name-ca.key" \
    -CAcreateserial -days 2 -extfile "$work/$name.ext" -out "$work/$name.pem" 2>/dev/null
  openssl x509 -in "$work/$name-ca.pem" -outform DER -out "$work/$name-ca.der"
}
make_pair trusted
make_pair other

mkfifo "$work/stdin"
/usr/bin/python3 "$here/tls_server.py" "$work/trusted.pem" "$work/trusted.key" "$work/other.pem" "$work/other.key" \
  "$work/ports" <"$work/stdin" &
exec 3>"$work/stdin"
for _ in $(seq 1 200); do
  [[ -s "$work/ports" ]] && break
  sleep 0.05
done
if [[ ! -s "$work/ports" ]]; then
  echo "tls_pair.sh: the TLS servers did not start" >&2
  exit 1
fi
read -r trusted other <"$work/ports"

VB_TLS_TRUSTED_PORT=$trusted VB_TLS_OTHER_PORT=$other VB_TLS_ROOT="Z:${work//\//\\}\\trusted-ca.der" \
  "$wine_run" "$exe" --gtest_filter='Tls.*'
