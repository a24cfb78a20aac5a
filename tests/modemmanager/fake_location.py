'''The fake ModemManager's location, loaded into the running fake with AddTemplate: the Location
interface on a modem (AddLocation) with Setup, GetLocation and the Location property, and the
position the fake's GPS has (LocationFix).
'''

import os
import sys

import dbus

from dbusmock import MOCK_IFACE, mockobject

# The helpers shared by the templates stand beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_properties import update as _update  # noqa: E402 pylint: disable=wrong-import-position

LOCATION_IFACE = 'org.freedesktop.ModemManager1.Modem.Location'
OM_IFACE = 'org.freedesktop.DBus.ObjectManager'
ERROR = 'org.freedesktop.ModemManager1.Error.'

# MMModemLocationSource
LAC_CI, GPS_RAW, GPS_NMEA = 1, 2, 4


def load(mock, parameters):
    pass


def _location(modem):
    '''What the enabled sources know, as GetLocation and the Location property give it.'''
    fake = modem.qel_location
    enabled = int(modem.props[LOCATION_IFACE]['Enabled'])
    out = dbus.Dictionary({}, signature='uv')
    if enabled & LAC_CI:
        out[dbus.UInt32(LAC_CI)] = dbus.String('262,01,84CD,2BAF,6FFE', variant_level=1)
    if enabled & GPS_RAW and fake['raw']:
        out[dbus.UInt32(GPS_RAW)] = dbus.Dictionary(fake['raw'], signature='sv', variant_level=1)
    if enabled & GPS_NMEA and fake['nmea']:
        out[dbus.UInt32(GPS_NMEA)] = dbus.String(fake['nmea'], variant_level=1)
    return out


def _publish(modem):
    if bool(modem.props[LOCATION_IFACE]['SignalsLocation']):
        _update(modem, LOCATION_IFACE, {'Location': _location(modem)})


def _location_methods(modem):
    fake = modem.qel_location

    def setup(self, sources, signal_location):
        caps = int(modem.props[LOCATION_IFACE]['Capabilities'])
        if int(sources) & ~caps:
            raise dbus.exceptions.DBusException('Source not supported', name=ERROR + 'Core.Unsupported')
        fake['setups'].append((int(sources), bool(signal_location)))
        _update(modem, LOCATION_IFACE, {'Enabled': dbus.UInt32(sources),
                                        'SignalsLocation': dbus.Boolean(signal_location)})
        _publish(modem)

    def get_location(self):
        if fake['deny_get']:
            raise dbus.exceptions.DBusException('Not authorized', name=ERROR + 'Core.Unauthorized')
        return _location(modem)

    def set_rate(self, rate):
        _update(modem, LOCATION_IFACE, {'GpsRefreshRate': dbus.UInt32(rate)})

    return [('Setup', 'ub', '', setup), ('GetLocation', '', 'a{uv}', get_location),
            ('SetSuplServer', 's', '', ''), ('InjectAssistanceData', 'ay', '', ''),
            ('SetGpsRefreshRate', 'u', '', set_rate)]


@dbus.service.method(MOCK_IFACE, in_signature='oa{sv}', out_signature='')
def AddLocation(self, modem_path, settings):
    '''Gives a modem the Location interface and announces it.

    settings: "Capabilities" (MMModemLocationSource bits, default 3GPP, raw GPS and NMEA),
    "Enabled" (the sources on at first, default 3GPP), "DenyGetLocation" (GetLocation is
    refused, as to a user without the right).
    '''
    modem = mockobject.objects[str(modem_path)]
    modem.qel_location = {'raw': {}, 'nmea': '', 'setups': [],
                          'deny_get': bool(settings.get('DenyGetLocation', False))}
    props = {
        'Capabilities': dbus.UInt32(settings.get('Capabilities', LAC_CI | GPS_RAW | GPS_NMEA)),
        'SupportedAssistanceData': dbus.UInt32(0),
        'Enabled': dbus.UInt32(settings.get('Enabled', LAC_CI)),
        'SignalsLocation': dbus.Boolean(False),
        'Location': dbus.Dictionary({}, signature='uv'),
        'SuplServer': dbus.String(''),
        'AssistanceDataServers': dbus.Array([], signature='s'),
        'GpsRefreshRate': dbus.UInt32(30),
    }
    modem.AddProperties(LOCATION_IFACE, props)
    modem.AddMethods(LOCATION_IFACE, _location_methods(modem))
    self.EmitSignal(OM_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                    [dbus.ObjectPath(modem_path), {LOCATION_IFACE: modem.props[LOCATION_IFACE]}])


@dbus.service.method(MOCK_IFACE, in_signature='oa{sv}s', out_signature='')
def LocationFix(self, modem_path, raw, nmea):
    '''The fake's GPS knows a position: raw ("latitude", "longitude", "altitude" as doubles,
    "utc-time") and NMEA sentences; both empty for no fix.'''
    modem = mockobject.objects[str(modem_path)]
    modem.qel_location['raw'] = dict(raw)
    modem.qel_location['nmea'] = str(nmea)
    _publish(modem)


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='a(ub)')
def LocationSetups(self, modem_path):
    '''The Setup calls the modem took, oldest first (sources, signals).'''
    return dbus.Array([dbus.Struct((dbus.UInt32(s), dbus.Boolean(b)), signature='ub')
                       for s, b in mockobject.objects[str(modem_path)].qel_location['setups']],
                      signature='(ub)')
