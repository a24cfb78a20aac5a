#!/usr/bin/env python3
"""Writes a copy of a D-Bus interface description with Qt type names on its composite types.

qdbusxml2cpp makes typed proxies only for signatures it knows; every other argument or property
needs an "org.qtproject.QtDBus.QtTypeName" annotation naming the C++ type that carries it. The
names here are the types declared (and registered with QtDBus) in
backend/modemmanager/MmTypes.h; a signature that is neither known to QtDBus nor listed here stops
the build, so a new interface never gets a proxy that silently drops its values.

usage: dbus_qt_types.py INPUT.xml OUTPUT.xml
"""
import sys
import xml.etree.ElementTree as ET

# Signature -> the type declared in MmTypes.h.
TYPES = {
    "(ub)": "MmSignalQuality",
    "(uu)": "MmUintPair",
    "a(uu)": "MmUintPairList",
    "(ss)": "MmStringPair",
    "(us)": "MmUintString",
    "(uv)": "MmUintVariant",
    "(ua{sv})": "MmUintVariantMap",
    "a(su)": "MmStringUintList",
    "a(ubay)": "MmPcoList",
    "aa{sv}": "MmVariantMapList",
    "a{uv}": "MmUintVariantDict",
    "a{uu}": "MmUintUintDict",
    "a{sa{sv}}": "MmInterfaceMap",
    "a{oa{sa{sv}}}": "MmManagedObjects",
    "aau": "MmUintListList",
    "aay": "MmByteArrayList",
    "a(ayuay)": "MmIp6AddressList",
    "a(ayuayu)": "MmIp6RouteList",
    "a{ss}": "MmStringMap",
    "a{su}": "MmStringUintDict",
    "a{sv}": "QVariantMap",
    "av": "QVariantList",
    "au": "QList<uint>",
    "ai": "QList<int>",
    "at": "QList<qulonglong>",
}

# Signatures qdbusxml2cpp maps by itself.
BASIC = set("ybnqiuxtdsogvh")
NATIVE = {"as", "ay", "ao", "ag"}

ANNOTATION = "org.qtproject.QtDBus.QtTypeName"

# Argument names qdbusxml2cpp would write as C++ keywords ("new" in StateChanged).
KEYWORDS = {"new", "delete", "class", "default", "operator", "register", "signed", "unsigned", "template",
            "this", "union", "private", "public", "protected", "namespace", "switch", "case", "auto",
            "bool", "char", "int", "long", "short", "float", "double", "void", "const", "static", "enum",
            "struct", "return", "signals", "slots", "emit"}


def qt_type(signature, where):
    if signature in BASIC or signature in NATIVE:
        return None
    if signature in TYPES:
        return TYPES[signature]
    sys.exit(f"dbus_qt_types.py: no Qt type for signature {signature} ({where}); "
             "declare one in MmTypes.h and list it here")


def annotate(element, name, value):
    note = ET.SubElement(element, "annotation")
    note.set("name", name)
    note.set("value", value)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tree = ET.parse(sys.argv[1])
    for interface in tree.getroot().iter("interface"):
        iname = interface.get("name")
        for prop in interface.findall("property"):
            # The proxy's getter would be a keyword (Sms "Class" -> class()); such a property is
            # read from the object's property map instead.
            name = prop.get("name")
            if name[:1].lower() + name[1:] in KEYWORDS:
                interface.remove(prop)
                continue
            t = qt_type(prop.get("type"), f"{iname}.{prop.get('name')}")
            if t:
                annotate(prop, ANNOTATION, t)
        for kind in ("method", "signal"):
            for member in interface.findall(kind):
                where = f"{iname}.{member.get('name')}"
                counts = {"in": 0, "out": 0}
                for arg in member.findall("arg"):
                    if arg.get("name") in KEYWORDS:
                        arg.set("name", arg.get("name") + "_")
                    # A signal's arguments travel out of the service.
                    direction = arg.get("direction", "in" if kind == "method" else "out")
                    t = qt_type(arg.get("type"), where)
                    if t:
                        suffix = ("In" if direction == "in" else "Out") + str(counts[direction])
                        annotate(member, f"{ANNOTATION}.{suffix}", t)
                    counts[direction] += 1
    tree.write(sys.argv[2], encoding="unicode", xml_declaration=False)


if __name__ == "__main__":
    main()
