#!/bin/sh
# Makes the loopback test server's self-signed certificate (valid for 100 years, for
# 127.0.0.1 and localhost). Tests trust it explicitly; it protects nothing.
set -e
cd "$(dirname "$0")"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 36500 \
    -subj /CN=127.0.0.1 -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout loopback.key -out loopback.crt
