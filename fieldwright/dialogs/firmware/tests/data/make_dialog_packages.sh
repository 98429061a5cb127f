#!/bin/sh
# Rebuilds the packages of the firmware update dialog's tests: one image of
# each type (live, rescue, install, live-bin) and a live image of a code the
# firmware-codes file does not know; the same package under a UTF-8 name.
set -e
cd "$(dirname "$0")"
cat > boot-nbe.txt <<'M'
# images of the firmware update dialog tests
00000010 pic.hex 2.2.5 live
00000011 pic.hex 2.2.5 rescue
00000010 pic.hex 2.2.4 install
00000040 pic.bin r1.2.3-beta live-bin
00abcdef small33.hex 1.4.2 live
M
rm -f images.zip Übung-fw.zip rescue-only.zip
zip -q -X images.zip boot-nbe.txt pic.hex pic.bin small33.hex
cp images.zip Übung-fw.zip
cat > boot-nbe.txt <<'M'
00000011 pic.hex 2.2.5 rescue
00000010 pic.hex 2.2.4 install
M
zip -q -X rescue-only.zip boot-nbe.txt pic.hex
rm boot-nbe.txt
