'''The fake NetworkManager's side of a modem: a managed modem device.

Loaded with AddTemplate(path, {"modem": <ModemManager modem path>}) into dbusmock's own
networkmanager template. The device names the modem as its Udi, carries an IPv4 address and
the byte counters the test sets (SetModemCounters). Activations succeed at once, as the
networkmanager template makes them, unless FailActivations(True).
'''

import os
import sys

import dbus

from dbusmock import MOCK_IFACE
import dbusmock

# The helpers shared by the templates stand beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_properties import update  # noqa: E402 pylint: disable=wrong-import-position

MANAGER_OBJ = '/org/freedesktop/NetworkManager'
MANAGER_IFACE = 'org.freedesktop.NetworkManager'
DEVICE_IFACE = 'org.freedesktop.NetworkManager.Device'
MODEM_DEVICE_IFACE = 'org.freedesktop.NetworkManager.Device.Modem'
STATISTICS_IFACE = 'org.freedesktop.NetworkManager.Device.Statistics'
IP4_IFACE = 'org.freedesktop.NetworkManager.IP4Config'
ACTIVE_IFACE = 'org.freedesktop.NetworkManager.Connection.Active'
DEVICE_PATH = '/org/freedesktop/NetworkManager/Devices/modem0'
IP4_PATH = '/org/freedesktop/NetworkManager/IP4Config/modem0'

STATE = {'fail': False}


def add_modem_device(mock, modem, address):
    mock.AddObject(IP4_PATH, IP4_IFACE, {
        'AddressData': dbus.Array([dbus.Dictionary({'address': address, 'prefix': dbus.UInt32(24)}, signature='sv')],
                                  signature='a{sv}'),
        'Gateway': '',
    }, [])
    mock.AddObject(DEVICE_PATH, DEVICE_IFACE, {
        'Udi': modem,
        'Interface': 'cdc-wdm0',
        'IpInterface': 'fakewwan0',
        'Driver': 'dbusmock',
        'DeviceType': dbus.UInt32(8),
        'State': dbus.UInt32(30),
        'StateReason': dbus.Struct((dbus.UInt32(30), dbus.UInt32(0)), signature='uu'),
        'ActiveConnection': dbus.ObjectPath('/'),
        'AvailableConnections': dbus.Array([], signature='o'),
        'Ip4Config': dbus.ObjectPath(IP4_PATH),
        'Managed': True,
        'Autoconnect': False,
        'Real': True,
    }, [])
    device = dbusmock.get_object(DEVICE_PATH)
    device.AddProperties(MODEM_DEVICE_IFACE, {
        'ModemCapabilities': dbus.UInt32(4),
        'CurrentCapabilities': dbus.UInt32(4),
        'DeviceId': '',
        'OperatorCode': '',
        'Apn': '',
    })
    device.AddProperties(STATISTICS_IFACE, {
        'RefreshRateMs': dbus.UInt32(0),
        'TxBytes': dbus.UInt64(0),
        'RxBytes': dbus.UInt64(0),
    })
    manager = dbusmock.get_object(MANAGER_OBJ)
    devices = list(manager.Get(MANAGER_IFACE, 'Devices'))
    devices.append(dbus.ObjectPath(DEVICE_PATH))
    manager.Set(MANAGER_IFACE, 'Devices', dbus.Array(devices, signature='o'))


def load(mock, parameters):
    modem = str(parameters.get('modem', '/org/freedesktop/ModemManager1/Modem/0'))
    add_modem_device(mock, modem, str(parameters.get('address', '10.64.1.23')))
    manager = dbusmock.get_object(MANAGER_OBJ)
    plain_activate = manager.activate_connection

    def activate(self, conn, dev, specific):
        path = plain_activate(self, conn, dev, specific)
        if STATE['fail']:
            active = dbusmock.get_object(path)
            update(active, ACTIVE_IFACE, {'State': dbus.UInt32(4)})
        return path

    manager.activate_connection = activate


@dbus.service.method(MOCK_IFACE, in_signature='tt', out_signature='')
def SetModemCounters(_self, sent, received):
    device = dbusmock.get_object(DEVICE_PATH)
    update(device, STATISTICS_IFACE, {'TxBytes': dbus.UInt64(sent), 'RxBytes': dbus.UInt64(received)})


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def FailActivations(_self, fail):
    '''Every later activation ends deactivated, as one the network refuses.'''
    STATE['fail'] = bool(fail)
