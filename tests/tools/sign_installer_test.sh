#!/bin/bash
# The signing tool: a new key is its owner's alone and never replaces a file, the public key
# it prints is the one `public-key` gives again, and the signature it writes is checked by
# openssl, an independent verifier, and fails for an installer changed by one byte.
#   sign_installer_test.sh SIGN_INSTALLER
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

key="$work/release.key"
public="$("$tool" new-key "$key")"
[[ "$public" =~ ^[0-9a-f]{64}$ ]] || fail "public key \"$public\" is not 64 hexadecimal digits"
[ "$(stat -c %a "$key")" = 600 ] || fail "the key file is readable by others"
[ "$("$tool" public-key "$key")" = "$public" ] || fail "public-key gave another key"
cp "$key" "$work/before"
if "$tool" new-key "$key" 2>/dev/null; then fail "new-key replaced an existing key"; fi
cmp -s "$key" "$work/before" || fail "new-key changed an existing key"

head -c 100000 /dev/urandom >"$work/setup.exe"
"$tool" sign "$key" "$work/setup.exe" >/dev/null
[ "$(stat -c %s "$work/setup.exe.sig")" = 64 ] || fail "the signature is not 64 bytes"

# The raw public key in its DER form: the fixed prefix of an Ed25519 key, then its 32 bytes.
python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex("302a300506032b6570032100" + sys.argv[1]))' \
    "$public" >"$work/public.der"
openssl pkeyutl -verify -pubin -keyform DER -inkey "$work/public.der" -rawin \
    -in "$work/setup.exe" -sigfile "$work/setup.exe.sig" >/dev/null ||
    fail "openssl does not accept the signature"
# One byte inverted, so that it differs whatever it was (writing a fixed byte left the file
# unchanged once in 256 runs).
python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(5000); b = f.read(1)[0]; f.seek(5000); f.write(bytes([b ^ 0xFF]))' "$work/setup.exe"
if openssl pkeyutl -verify -pubin -keyform DER -inkey "$work/public.der" -rawin \
    -in "$work/setup.exe" -sigfile "$work/setup.exe.sig" >/dev/null 2>&1; then
    fail "a changed installer still matches its signature"
fi
if "$tool" sign "$work/missing.key" "$work/setup.exe" 2>/dev/null; then
    fail "signed without a key"
fi
echo "The signing tool signs as openssl checks."
