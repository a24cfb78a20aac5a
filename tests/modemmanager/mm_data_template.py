'''The data side of the fake ModemManager: the modem's Simple interface and its bearers.

Loaded into the running fake with AddTemplate(path, {"modem": <modem object path>}). A connect
makes a bearer that is connected at once, with a fixed address and the byte counters the test
sets (or, after SetPppOnly(true), one that leaves the address to pppd); an APN listed with
SetConnectOutcome(apn, "fail") is refused.
'''

import os
import sys

import dbus

from dbusmock import MOCK_IFACE, mockobject
import dbusmock

# The helpers shared by the templates stand beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_properties import update  # noqa: E402 pylint: disable=wrong-import-position

SIMPLE_IFACE = 'org.freedesktop.ModemManager1.Modem.Simple'
MODEM_IFACE = 'org.freedesktop.ModemManager1.Modem'
BEARER_IFACE = 'org.freedesktop.ModemManager1.Bearer'
BEARER_BASE = '/org/freedesktop/ModemManager1/Bearer/'

# Test-steered state, shared by the module's functions.
STATE = {'modem': '', 'outcomes': {}, 'next': 0, 'address': '10.64.1.23', 'interface': 'fakewwan0', 'ppp': False}


def bearer_props(properties):
    stats = {'rx-bytes': dbus.UInt64(0), 'tx-bytes': dbus.UInt64(0), 'duration': dbus.UInt32(0)}
    ip4 = {'method': dbus.UInt32(2), 'address': STATE['address'], 'prefix': dbus.UInt32(24)}
    if STATE['ppp']:
        # A modem that only does PPP: the address is for pppd to negotiate on the data port.
        ip4 = {'method': dbus.UInt32(1)}
    return {
        'Interface': 'ttyUSB0' if STATE['ppp'] else STATE['interface'],
        'Connected': True,
        'Suspended': False,
        'Multiplexed': False,
        'ConnectionError': dbus.Struct(('', ''), signature='ss'),
        'Ip4Config': dbus.Dictionary(ip4, signature='sv'),
        'Ip6Config': dbus.Dictionary({}, signature='sv'),
        'Stats': dbus.Dictionary(stats, signature='sv'),
        'ReloadStatsSupported': False,
        'IpTimeout': dbus.UInt32(20),
        'BearerType': dbus.UInt32(1),
        'ProfileId': dbus.Int32(-1),
        'Properties': dbus.Dictionary(properties, signature='sv'),
    }


def simple_connect(mock, properties):
    apn = str(properties.get('apn', ''))
    if STATE['outcomes'].get(apn) == 'fail':
        raise dbus.exceptions.DBusException('Connection attempt failed',
                                            name='org.freedesktop.ModemManager1.Error.MobileEquipment.GprsServiceOptionNotSubscribed')
    # A modem plugged again loads this file anew: numbers of bearers still listed stay taken.
    while BEARER_BASE + str(STATE['next']) in mockobject.objects:
        STATE['next'] += 1
    path = BEARER_BASE + str(STATE['next'])
    mock.AddObject(path, BEARER_IFACE, bearer_props(properties), [
        ('Connect', '', '', ''),
        ('Disconnect', '', '', ''),
    ])
    modem = dbusmock.get_object(STATE['modem'])
    bearers = list(modem.Get(MODEM_IFACE, 'Bearers'))
    bearers.append(dbus.ObjectPath(path))
    update(modem, MODEM_IFACE, {'Bearers': dbus.Array(bearers, signature='o')})
    return dbus.ObjectPath(path)


def set_connected(path, connected):
    bearer = dbusmock.get_object(path)
    update(bearer, BEARER_IFACE, {'Connected': dbus.Boolean(connected)})


def simple_disconnect(_mock, bearer):
    modem = dbusmock.get_object(STATE['modem'])
    for path in modem.Get(MODEM_IFACE, 'Bearers'):
        if str(bearer) in ('/', str(path)):
            set_connected(str(path), False)


def load(mock, parameters):
    STATE['modem'] = str(parameters.get('modem', '/org/freedesktop/ModemManager1/Modem/0'))
    modem = dbusmock.get_object(STATE['modem'])
    try:
        modem.Get(MODEM_IFACE, 'Bearers')
    except dbus.exceptions.DBusException:
        modem.AddProperty(MODEM_IFACE, 'Bearers', dbus.Array([], signature='o'))
    modem.AddMethods(SIMPLE_IFACE, [
        ('Connect', 'a{sv}', 'o', 'ret = self.mm_data_connect(self, args[0])'),
        ('Disconnect', 'o', '', 'self.mm_data_disconnect(self, args[0])'),
        ('GetStatus', '', 'a{sv}', 'ret = dbus.Dictionary({}, signature="sv")'),
    ])
    modem.mm_data_connect = simple_connect
    modem.mm_data_disconnect = simple_disconnect


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetConnectOutcome(_self, apn, outcome):
    '''"fail" refuses every connect with this APN; anything else lets it connect.'''
    STATE['outcomes'][str(apn)] = str(outcome)


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetPppOnly(_self, ppp):
    '''Bearers made from now on connect through PPP (no address of their own) or not.'''
    STATE['ppp'] = bool(ppp)


@dbus.service.method(MOCK_IFACE, in_signature='tt', out_signature='')
def SetBearerStats(_self, sent, received):
    '''The counters of every connected bearer.'''
    modem = dbusmock.get_object(STATE['modem'])
    for path in modem.Get(MODEM_IFACE, 'Bearers'):
        bearer = dbusmock.get_object(path)
        if bearer.Get(BEARER_IFACE, 'Connected'):
            stats = {'tx-bytes': dbus.UInt64(sent), 'rx-bytes': dbus.UInt64(received), 'duration': dbus.UInt32(0)}
            update(bearer, BEARER_IFACE, {'Stats': dbus.Dictionary(stats, signature='sv')})


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def DropBearers(_self):
    '''The network takes every link down.'''
    simple_disconnect(None, '/')
