#!/usr/bin/env python3
"""Writes a version-13 map file with one network, room, zone and gateway and a
few fixtures, each fixture element carrying every attribute of the format in
its written form. Independent of the program: built from the format alone.

usage: make_fixture_map.py OUT.map
"""
import sys
import uuid
from xml.sax.saxutils import quoteattr


def hexu(value, width):
    return format(value, "0%dX" % width)


def hexl(value, width):
    return format(value, "0%dx" % width)


def fixture(sn, name, zone_id, x, y, light_bars=0):
    a = [
        ("type", "PMU_Remote"),
        ("uuid", "{%s}" % uuid.uuid4()),
        ("sn", hexu(sn, 8)),
        ("map_name", name),
        ("name", name + " (device)"),
        ("map_zone_id", hexl(zone_id, 4)),
        ("zone_id", hexl(zone_id, 4)),
        ("group_id", hexl(0xFFFF, 4)),
        ("map_daylight", "1"),
        ("wsrc", hexu(sn & 0xFFFF, 4)),
        ("networkid", "A03"),
        ("mindim", hexu(0x1C00, 4)),
        ("mindelay", hexu(30, 4)),
        ("active", hexu(0xFFFF, 4)),
        ("inactive", hexu(0x4000, 4)),
        ("delay", hexu(600, 4)),
        ("rampUpSpeed", "5"),
        ("rampDownSpeed", "7"),
        ("description", "north wall, \"B\" side"),
        ("tbv", "0"),
        ("prodcode", hexu(0x000B00C1, 8)),
        ("hwrev", hexu(0x00010002, 8)),
        ("fwrevdate", hexu(0x0201030C0A1B, 12)),
        ("picfwcode", hexu(0x1234, 8)),
        ("wirelessfw", "6.7.8"),
        ("wirelessfwcode", hexu(0x5678, 8)),
        ("powerfw", hexu(0x00010203, 8)),
        ("powerfwcode", hexu(0x9ABC, 8)),
    ]
    for i in range(light_bars):
        a.append(("lbfw%d" % i, hexu(0x00010000 + i, 8)))
        a.append(("lbfwcode%d" % i, hexu(0x00A00000 + i, 8)))
    a += [
        ("flags", "4"),
        ("map_amb_act_lev", hexu(0x120, 6)), ("amb_act_lev", hexu(0x121, 6)),
        ("map_amb_inact_lev", hexu(0x80, 6)), ("amb_inact_lev", hexu(0x81, 6)),
        ("map_amb_env_gain", hexu(0x7FFF, 6)), ("amb_env_gain", hexu(0x7FFF, 6)),
        ("map_amb_off_hyst", hexu(0x10, 6)), ("amb_off_hyst", hexu(0x10, 6)),
        ("map_amb_on_hyst", hexu(0x20, 6)), ("amb_on_hyst", hexu(0x20, 6)),
        ("dh_meter_units", "lux"),
        ("dh_amb_0", hexu(1, 6)), ("dh_amb_1", hexu(2, 6)), ("dh_amb_100", hexu(3, 6)),
        ("dh_meter_1", hexu(4, 6)), ("dh_meter_100", hexu(5, 6)),
        ("map_dh_active_target_level", hexu(0x300, 6)), ("dh_active_target_level", hexu(0x301, 6)),
        ("map_dh_inactive_target_level", hexu(0x100, 6)), ("dh_inactive_target_level", hexu(0x101, 6)),
        ("power_meter_method", "FF"),
        ("lcr", "2"),
        ("ee_gen_output", hexl(0xFFFF, 4)),
        ("ee_gen_time", hexl(0xFFFF, 4)),
        ("x", "%.2f" % x),
        ("y", "%.2f" % y),
    ]
    return "  <PMU " + " ".join("%s=%s" % (k, quoteattr(v)) for k, v in a) + "/>\n"


def main(out):
    room = "{%s}" % uuid.uuid4()
    zone_id = 0x12
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>\n',
        '<!DOCTYPE KXML>\n',
        '<KXML version="13">\n',
        '  <RVRoom uuid=%s name="Room 1" description=""/>\n' % quoteattr(room),
        '  <RVZone uuid=%s zone_id=%s name="Zone 18" networkid="A03" room_uuid=%s expanded="1" flags="0"/>\n'
        % (quoteattr("{%s}" % uuid.uuid4()), quoteattr(hexl(zone_id, 4)), quoteattr(room)),
        '  <Network networkid="A03" description="first floor"/>\n',
        '  <Gateway uuid=%s sn="00C0FFEE" name="GW 1" address="" networkid="A03" type="2" '
        'fwver="01020304" x="10.00" y="20.00"/>\n' % quoteattr("{%s}" % uuid.uuid4()),
    ]
    parts.append(fixture(0x71000101, "Fixture 1", zone_id, 100.5, 200.25, light_bars=2))
    parts.append(fixture(0x71000102, "Fixture 2", zone_id, 150.0, 200.25))
    parts.append(fixture(0x0A000103, "Fixture 3", zone_id, 12.75, 8.0))
    parts.append("</KXML>\n")
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(parts))


if __name__ == "__main__":
    main(sys.argv[1])
