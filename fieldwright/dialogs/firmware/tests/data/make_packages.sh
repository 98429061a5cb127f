#!/bin/sh
# Rebuilds the firmware packages of the tests from their small binaries:
# Intel HEX by objcopy, the manifest "boot-nbe.txt", and zip. The reference
# checksum is zlib's CRC-32 of the processor image without every fourth byte,
# worked out here apart from the code under test.
set -e
cd "$(dirname "$0")"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(100)))' > pic.bin
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(0x40, 0x61)))' > small33.bin
objcopy -I binary -O ihex pic.bin pic.hex
objcopy -I binary -O ihex small33.bin small33.hex
python3 - <<'PY' > pic_compacted.crc32
import zlib
image = open("pic.bin", "rb").read()
kept = bytes(b for i, b in enumerate(image) if i % 4 != 3)
print(zlib.crc32(kept) & 0xFFFFFFFF)
PY
cat > boot-nbe.txt <<'M'
# images of the firmware update tests
00001234 pic.hex 2.2.5 live
00001234 pic.hex 2.2.5 rescue
00005678 pic.bin 2.2.5 live-bin
00002000 small33.hex 1.4.2 live
00003000 small33.hex 1.4.2 live
00000123 small33.hex 1.2.3 live

M
rm -f fixture.zip
zip -q -X fixture.zip boot-nbe.txt pic.hex pic.bin small33.hex
rm boot-nbe.txt
