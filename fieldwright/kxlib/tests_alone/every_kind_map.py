#!/usr/bin/env python3
"""Writes a site map holding every record kind, from the map file format
alone (not through Fieldwright's writer): python3 every_kind_map.py OUT.
Every attribute the format gives a record is written, so that a reader that
keeps everything writes the same document back."""

import sys
import xml.etree.ElementTree as ET

ZONE = "{5a0e3c1e-0000-4000-8000-000000000001}"
ROOM = "{5a0e3c1e-0000-4000-8000-000000000002}"
RULE = "{5a0e3c1e-0000-4000-8000-000000000003}"
NO_UUID = "{00000000-0000-0000-0000-000000000000}"


def uuid(n):
    return "{5a0e3c1e-0000-4000-8000-%012x}" % (0x100 + n)


def texts(parent, tag, fields):
    element = ET.SubElement(parent, tag)
    for name, text in fields:
        ET.SubElement(element, name).text = text
    return element


def fixture(root, n, name, sn, x, y):
    ET.SubElement(root, "PMU", {
        "type": "PMU_Remote", "uuid": uuid(n), "map_name": name, "name": name, "sn": sn, "map_zone_id": "0001", "zone_id": "0001",
        "group_id": "0001", "networkid": "A01", "description": "fixture " + name, "prodcode": "00000000",
        "tbv": "0", "wsrc": "0000", "active": "0064", "inactive": "0000", "delay": "001E", "mindim": "FFFFFFFF",
        "mindelay": "001E", "rampUpSpeed": "0", "rampDownSpeed": "0", "map_daylight": "0", "hwrev": "00000000",
        "fwrevdate": "000000000000", "picfwcode": "00000000", "wirelessfw": "", "wirelessfwcode": "00000000",
        "powerfw": "00000000", "powerfwcode": "00000000", "flags": "0", "map_amb_act_lev": "FFFFFF",
        "amb_act_lev": "FFFFFF", "map_amb_inact_lev": "FFFFFF", "amb_inact_lev": "FFFFFF",
        "map_amb_env_gain": "007FFF", "amb_env_gain": "007FFF", "map_amb_off_hyst": "007FFF",
        "amb_off_hyst": "007FFF", "map_amb_on_hyst": "000000", "amb_on_hyst": "000000", "dh_meter_units": "",
        "dh_amb_0": "000000", "dh_amb_1": "000000", "dh_amb_100": "000000", "dh_meter_1": "000000",
        "dh_meter_100": "000000", "map_dh_active_target_level": "000000", "dh_active_target_level": "000000",
        "map_dh_inactive_target_level": "000000", "dh_inactive_target_level": "000000",
        "power_meter_method": "FF", "lcr": "2", "ee_gen_output": "ffff", "ee_gen_time": "ffff", "x": x, "y": y})


def sensor(root, n, kind, name, sn, x, y, config="", frequency="0000003C", mode="0", group="FFFFFFFF"):
    ET.SubElement(root, "Sensor", {
        "uuid": uuid(n), "map_name": name, "name": name, "type": "%02d" % kind, "sn": sn, "map_zone_id": "0001",
        "description": "", "group_id": group, "tbv": "0", "networkid": "A01", "wsrc": "0000",
        "prodcode": "00000000", "hwrev": "00000000", "fwrevdate": "000000000000", "eui64": "0000000000000000",
        "map_frequency": frequency, "ee_frequency": frequency, "map_mode": mode, "ee_mode": mode,
        "x": x, "y": y, "config": config})


SENSOR_CONFIG = {
    4: '{"ch1gain":"0","ch1mode":"1","ch1name":"","ch1offset":"0","ch1rangemax":"0","ch1rangemin":"0",'
       '"ch1units":"","ch2gain":"0","ch2mode":"1","ch2name":"","ch2offset":"0","ch2rangemax":"0",'
       '"ch2rangemin":"0","ch2units":"","modbusChannels":[]}',
    7: '{"ct_size":"0.00","phases":"1"}',
}


def main(out):
    root = ET.Element("KXML", version="13", timestamp="2026-01-02T03:04:05Z-00:00")
    texts(root, "Creator", [("Application", "Unknown"), ("AppVersion", "Unknown"), ("Library", "KXLib"),
                            ("LibVersion", "1"), ("User", "")])
    texts(root, "Editor", [("Name", "Ed"), ("Email", "ed@example.com"), ("Phone", "5550100")])
    texts(root, "WorldScale", [("XPPM", "82.5"), ("YPPM", "82.5"), ("XOff", "0"), ("YOff", "0")])
    ET.SubElement(root, "Encryption", enabled="no")
    ET.SubElement(root, "GeneratorMode", level="0064", time="005a")
    ET.SubElement(root, "RVRule", uuid=RULE, name="Default rule for Zone 1", active="100", inactive="0", delay="30")
    ET.SubElement(root, "RVRoom", uuid=ROOM, name="Room 1", description="")
    ET.SubElement(root, "Group", id="0000", parent_id="0000", name="Root Group")
    ET.SubElement(root, "Group", id="0001", parent_id="0000", name="Floor 1")
    ET.SubElement(root, "RVZone", uuid=ZONE, name="Zone 1", zone_id="0001", networkid="A01", rule_uuid=RULE,
                  room_uuid=ROOM, flags="16", rampUpSpeed="0", rampDownSpeed="0", description="", temp="65535",
                  expanded="0")
    fixture(root, 1, "F1", "0A000001", "100.50", "200.25")
    fixture(root, 2, "F2", "0A000002", "-32.00", "16.00")
    ET.SubElement(root, "Gateway", uuid=uuid(3), sn="00000099", name="GW1", address="", networkid="A01",
                  prod_code="048610", type="2", fwver="00000000", x="16.00", y="16.00")
    ET.SubElement(root, "Gateway", uuid=uuid(4), sn="0000009A", name="GW2", address="", networkid="B02",
                  prod_code="048612", type="4", fwver="00000000", x="32.00", y="48.00")
    ET.SubElement(root, "Network", networkid="A01", gateway_uuid=uuid(3), description="")
    ET.SubElement(root, "Network", networkid="B02", gateway_uuid=uuid(4), description="")
    ET.SubElement(root, "Keypad", id="00000005", sn="4D", name="K1", type="Philips Ethernet Controller Keypad",
                  model="418-000061-00", ip_address="10.0.0.2", description="kp", x="48.00", y="96.00")
    ET.SubElement(root, "LevKeypad", uuid=uuid(5), map_name="L1", sn="00000088", map_zone_id="0001",
                  description="wall", tbv="0", networkid="A01", wsrc="0000", prodcode="00000000",
                  hwrev="00000000", fwrevdate="000000000000", eui64="0000000000000000", x="64.00", y="80.00")
    sensor(root, 6, 2, "PG1", "00000101", "336.00", "32.00", frequency="00000000",
           config='{"ip_address":"10.0.0.20","mac_address":"0000000000000000"}')
    sensor(root, 7, 1, "M1", "00000102", "320.00", "16.00", frequency="00000000", group="00000001",
           config='{"ct_size":"5.00","mb_address":"7","mb_gateway":"%s","meter_type":"WattNode","phases":"1"}'
           % uuid(6))
    ET.SubElement(root, "SensorGroup", id="00000001", name="Meters", type="1", flags="00000000", description="")
    for n, kind in enumerate((3, 4, 5, 6, 7, 8, 9)):
        x = "-16.00" if kind == 9 else "%.2f" % (16.0 * n)
        y = "48.00" if kind == 9 else "%.2f" % (8.0 * n)
        sensor(root, 10 + n, kind, "S%d" % kind, "%08X" % (0x200 + n), x, y, mode="1" if kind == 6 else "0",
               config=SENSOR_CONFIG.get(kind, ""))
    ET.SubElement(root, "MapItemLine", x1="100", y1="50", x2="20", y2="80")
    ET.SubElement(root, "MapItemRect", x="33.5", y="40", w="64", h="32")
    ET.SubElement(root, "MapItemText", x="10", y="400", font="Helvetica", size="14", text="Lobby")
    ET.SubElement(root, "Path", points="0,0,10.5,2,160,30")
    image = ET.SubElement(root, "MapBackgroundImage", id="1", name="plan", mapbounds="-32,0,2056,2024",
                          size="2000,2000", cliprect="0,0,2000,2000", scale="1", opacity="1",
                          mimetype="image/png", encoding="base64")
    image.text = "iVBORw0KGgo="
    ET.ElementTree(root).write(out, encoding="utf-8", xml_declaration=False)


if __name__ == "__main__":
    main(sys.argv[1])
