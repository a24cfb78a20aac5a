'''A fake ModemManager for python-dbusmock: the manager object with its object list, and modems
(with a SIM each) that tests add, change and remove through the mock interface.

A modem is /org/freedesktop/ModemManager1/Modem/<n> with the Modem, Modem3gpp and Simple
interfaces; its SIM is /org/freedesktop/ModemManager1/SIM/<n>. The SIM checks PIN and PUK and
counts tries as a card does, and the modem follows it (UnlockRequired, UnlockRetries, State).

The start follows the daemon's order: a locked card shows no identity (ICCID, IMSI, names,
emergency numbers) until it is unlocked; then its ICCID and IMSI come at once and the provider's
name and the emergency numbers a moment later, as the daemon reads those files after the rest. A
refused code is answered before the tries it cost are told. Other templates hang work on the
modem's start through `qel_on_unlock` (run once when its card is unlocked) and `qel_on_enable`
(run while Enable has the modem in the "enabling" state).
SetRefused makes the fake refuse a method as the daemon does when polkit does not let the caller
do it (Core.Unauthorized).
Further interfaces (messaging, USSD, voice, location...) are added by the test fixture's callers
with AddInterface or by more functions in this file.
'''

import os
import sys
import time

import dbus
from gi.repository import GLib

from dbusmock import MOCK_IFACE, mockobject

# The helpers shared by the templates stand beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_properties import update as _update  # noqa: E402 pylint: disable=wrong-import-position
from fake_properties import REFUSED  # noqa: E402 pylint: disable=wrong-import-position
from fake_properties import refusal as _refusal  # noqa: E402 pylint: disable=wrong-import-position

BUS_NAME = 'org.freedesktop.ModemManager1'
MAIN_OBJ = '/org/freedesktop/ModemManager1'
MAIN_IFACE = 'org.freedesktop.ModemManager1'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MODEM_IFACE = 'org.freedesktop.ModemManager1.Modem'
MODEM3GPP_IFACE = 'org.freedesktop.ModemManager1.Modem.Modem3gpp'
SIMPLE_IFACE = 'org.freedesktop.ModemManager1.Modem.Simple'
SIM_IFACE = 'org.freedesktop.ModemManager1.Sim'
OM_IFACE = 'org.freedesktop.DBus.ObjectManager'
# Settings of the fake itself, not of ModemManager: the SIM's codes and tries.
FAKE_KEY = 'org.qel.Fake'

ERROR = 'org.freedesktop.ModemManager1.Error.'
WRONG_PASSWORD = ERROR + 'MobileEquipment.IncorrectPassword'
SIM_PUK_NEEDED = ERROR + 'MobileEquipment.SimPuk'
WRONG_STATE = ERROR + 'Core.WrongState'
UNSUPPORTED = ERROR + 'Core.Unsupported'

# MMModemLock
LOCK_NONE, LOCK_SIM_PIN, LOCK_SIM_PUK = 1, 2, 4
# MMModemState
STATE_FAILED, STATE_LOCKED, STATE_DISABLED, STATE_ENABLING, STATE_ENABLED, STATE_REGISTERED = -1, 2, 3, 5, 6, 8
# MMModem3gppRegistrationState
REG_HOME, REG_ROAMING = 1, 5
# MMModem3gppFacility: the SIM's PIN lock.
FACILITY_SIM = 1 << 0


def U(v):
    return dbus.UInt32(v)


def modem_defaults(n):
    return {
        'Sim': dbus.ObjectPath(f'{MAIN_OBJ}/SIM/{n}'),
        'SimSlots': dbus.Array([], signature='o'),
        'PrimarySimSlot': U(0),
        'Bearers': dbus.Array([], signature='o'),
        'SupportedCapabilities': dbus.Array([U(4 | 8)], signature='u'),
        'CurrentCapabilities': U(4 | 8),
        'MaxBearers': U(1),
        'MaxActiveBearers': U(1),
        'Manufacturer': 'QEL Devices',
        'Model': 'QEL-M200',
        'Revision': 'M200.11.002',
        'HardwareRevision': 'HW-2',
        'CarrierConfiguration': 'default',
        'CarrierConfigurationRevision': '0',
        'DeviceIdentifier': f'fakedevice{n}',
        'Device': f'/sys/devices/fake/usb{n}',
        'Physdev': f'/sys/devices/fake/usb{n}',
        'Drivers': dbus.Array(['option'], signature='s'),
        'Plugin': 'generic',
        'PrimaryPort': 'ttyUSB0',
        'Ports': dbus.Array([dbus.Struct(('ttyUSB0', U(3)), signature='su')], signature='(su)'),
        'EquipmentIdentifier': '356938035643809',
        'UnlockRequired': U(LOCK_NONE),
        'UnlockRetries': dbus.Dictionary({}, signature='uu'),
        'State': dbus.Int32(STATE_DISABLED),
        'StateFailedReason': U(0),
        'AccessTechnologies': U(0),
        'SignalQuality': dbus.Struct((U(0), False), signature='ub'),
        'OwnNumbers': dbus.Array([], signature='s'),
        'PowerState': U(3),
        # 3G and 4G, either preferred; 2G/3G/4G all.
        'SupportedModes': dbus.Array([dbus.Struct((U(4 | 8), U(0)), signature='uu'),
                                      dbus.Struct((U(2 | 4 | 8), U(0)), signature='uu'),
                                      dbus.Struct((U(2 | 4 | 8), U(8)), signature='uu')], signature='(uu)'),
        'CurrentModes': dbus.Struct((U(2 | 4 | 8), U(0)), signature='uu'),
        'SupportedBands': dbus.Array([U(1)], signature='u'),
        'CurrentBands': dbus.Array([U(1)], signature='u'),
        'SupportedIpFamilies': U(7),
    }


def modem3gpp_defaults():
    return {
        'Imei': '356938035643809',
        'RegistrationState': U(REG_HOME),
        'OperatorCode': '26201',
        'OperatorName': 'QEL Net',
        'EnabledFacilityLocks': U(FACILITY_SIM),
        'SubscriptionState': U(0),
        'EpsUeModeOperation': U(0),
        'Pco': dbus.Array([], signature='(ubay)'),
        'InitialEpsBearer': dbus.ObjectPath('/'),
        'InitialEpsBearerSettings': dbus.Dictionary({}, signature='sv'),
        'PacketServiceState': U(0),
    }


def sim_defaults():
    return {
        'Active': True,
        'SimIdentifier': '89490200001234567890',
        'Imsi': '262011234567890',
        'Eid': '',
        'OperatorIdentifier': '26201',
        'OperatorName': 'QEL Net',
        'EmergencyNumbers': dbus.Array(['112'], signature='s'),
        'PreferredNetworks': dbus.Array([], signature='(su)'),
        'Gid1': dbus.Array([], signature='y'),
        'Gid2': dbus.Array([], signature='y'),
        'SimType': U(1),
        'EsimStatus': U(0),
        'Removability': U(1),
    }


# What the daemon reads from a card only once it is unlocked; the names and emergency numbers last.
CARD_IDENTITY = ('SimIdentifier', 'Imsi', 'OperatorIdentifier')
CARD_FILES = ('OperatorName', 'EmergencyNumbers')
# How long after the identity the daemon has read those files.
CARD_FILES_DELAY_MS = 150


def _blank(name):
    return dbus.Array([], signature='s') if name == 'EmergencyNumbers' else ''


def fake_defaults():
    # Lock: 'none', 'sim-pin' or 'sim-puk'.
    return {'Pin': '1234', 'Puk': '12345678', 'PinRetries': 3, 'PukRetries': 10, 'Lock': 'none',
            'Networks': []}


def _refusing(serve):
    def mock_method(self, interface, name, in_signature, *args, **kwargs):
        refused = _refusal(interface, name)
        if refused:
            self.log(f'{name} refused: not authorized')
            self.call_log.append((int(time.time()), str(name), []))
            raise refused
        return serve(self, interface, name, in_signature, *args, **kwargs)
    mock_method.qel_refusing = True
    return mock_method


def load(mock, parameters):
    if not getattr(mockobject.DBusMockObject.mock_method, 'qel_refusing', False):
        mockobject.DBusMockObject.mock_method = _refusing(mockobject.DBusMockObject.mock_method)
    mock.AddMethods(MAIN_IFACE, [
        ('ScanDevices', '', '', ''),
        ('SetLogging', 's', '', ''),
        ('ReportKernelEvent', 'a{sv}', '', ''),
        ('InhibitDevice', 'sb', '', ''),
    ])
    mock.AddProperties(MAIN_IFACE, {'Version': '1.20.4'})
    mock.qel_next_modem = 0


def _modem(n):
    return mockobject.objects[f'{MAIN_OBJ}/Modem/{n}']


def _sim_of(modem):
    return mockobject.objects.get(str(modem.props[MODEM_IFACE]['Sim']))


def _follow_sim(modem):
    '''The modem's lock, tries and state from its SIM's.'''
    fake = modem.qel_fake
    lock = {'none': LOCK_NONE, 'sim-pin': LOCK_SIM_PIN, 'sim-puk': LOCK_SIM_PUK}[fake['Lock']]
    retries = dbus.Dictionary({U(LOCK_SIM_PIN): U(fake['PinRetries']), U(LOCK_SIM_PUK): U(fake['PukRetries'])},
                              signature='uu')
    props = {'UnlockRequired': U(lock), 'UnlockRetries': retries}
    state = int(modem.props[MODEM_IFACE]['State'])
    if lock != LOCK_NONE:
        props['State'] = dbus.Int32(STATE_LOCKED)
    elif state == STATE_LOCKED:
        props['State'] = dbus.Int32(STATE_DISABLED)
    _update(modem, MODEM_IFACE, props)
    if lock == LOCK_NONE and state == STATE_LOCKED:
        _unlocked(modem)


def _unlocked(modem):
    '''The card was just unlocked: the daemon reads it, then the other templates' work runs.'''
    sim = _sim_of(modem)
    card = getattr(modem, 'qel_card', None)
    if sim is not None and card:
        _update(sim, SIM_IFACE, {k: card[k] for k in CARD_IDENTITY})

        def files():
            if mockobject.objects.get(sim.path) is sim:
                _update(sim, SIM_IFACE, {k: card[k] for k in CARD_FILES})
            return False
        GLib.timeout_add(CARD_FILES_DELAY_MS, files)
    modem.qel_card = None
    hooks, modem.qel_on_unlock = modem.qel_on_unlock, []
    for hook in hooks:
        hook()


def _later(fn):
    '''Runs fn once the method call being served has been answered.'''
    def run():
        fn()
        return False
    GLib.timeout_add(20, run)


def _raise(name, text):
    raise dbus.exceptions.DBusException(text, name=name)


def _sim_methods(modem):
    fake = modem.qel_fake

    def wrong_code(kind):
        if kind == 'pin':
            fake['PinRetries'] = max(0, fake['PinRetries'] - 1)
            if fake['PinRetries'] == 0:
                fake['Lock'] = 'sim-puk'
        else:
            fake['PukRetries'] = max(0, fake['PukRetries'] - 1)
        # The daemon answers the call first and reads the card's tries afterwards.
        _later(lambda: _follow_sim(modem))
        if fake['Lock'] == 'sim-puk' and kind == 'pin':
            _raise(SIM_PUK_NEEDED, 'SIM PUK required')
        _raise(WRONG_PASSWORD, 'Incorrect password')

    def send_pin(self, pin):
        if fake['Lock'] != 'sim-pin':
            _raise(WRONG_STATE, 'No PIN needed')
        if pin != fake['Pin']:
            wrong_code('pin')
        fake['Lock'] = 'none'
        fake['PinRetries'] = 3
        _follow_sim(modem)

    def send_puk(self, puk, pin):
        if fake['Lock'] != 'sim-puk':
            _raise(WRONG_STATE, 'No PUK needed')
        if puk != fake['Puk']:
            wrong_code('puk')
        fake['Lock'] = 'none'
        fake['Pin'] = pin
        fake['PinRetries'] = 3
        fake['PukRetries'] = 10
        _follow_sim(modem)

    def enable_pin(self, pin, enabled):
        if pin != fake['Pin']:
            wrong_code('pin')
        fake['PinRetries'] = 3
        locks = int(modem.props[MODEM3GPP_IFACE]['EnabledFacilityLocks'])
        locks = (locks | FACILITY_SIM) if enabled else (locks & ~FACILITY_SIM)
        _update(modem, MODEM3GPP_IFACE, {'EnabledFacilityLocks': U(locks)})
        _follow_sim(modem)

    def change_pin(self, old, new):
        if not int(modem.props[MODEM3GPP_IFACE]['EnabledFacilityLocks']) & FACILITY_SIM:
            _raise(WRONG_STATE, 'PIN lock is off')
        if old != fake['Pin']:
            wrong_code('pin')
        fake['Pin'] = new
        fake['PinRetries'] = 3
        _follow_sim(modem)

    return [('SendPin', 's', '', send_pin), ('SendPuk', 'ss', '', send_puk),
            ('EnablePin', 'sb', '', enable_pin), ('ChangePin', 'ss', '', change_pin),
            ('SetPreferredNetworks', 'a(su)', '', '')]


def _modem_methods(modem):
    fake = modem.qel_fake

    def enable(self, on):
        if fake['Lock'] != 'none':
            _raise(WRONG_STATE, 'Modem is locked')
        if not on:
            _update(modem, MODEM_IFACE, {'State': dbus.Int32(STATE_DISABLED)})
            return
        if modem.qel_on_enable:
            _update(modem, MODEM_IFACE, {'State': dbus.Int32(STATE_ENABLING)})
            hooks, modem.qel_on_enable = modem.qel_on_enable, []
            for hook in hooks:
                hook()
        reg = int(modem.props[MODEM3GPP_IFACE]['RegistrationState'])
        state = STATE_REGISTERED if reg in (REG_HOME, REG_ROAMING) else STATE_ENABLED
        _update(modem, MODEM_IFACE, {'State': dbus.Int32(state)})

    def set_current_modes(self, modes):
        if dbus.Struct((U(modes[0]), U(modes[1])), signature='uu') not in modem.props[MODEM_IFACE]['SupportedModes']:
            _raise(UNSUPPORTED, 'Mode combination not supported')
        _update(modem, MODEM_IFACE, {'CurrentModes': dbus.Struct((U(modes[0]), U(modes[1])), signature='uu')})

    def set_current_bands(self, bands):
        supported = [int(b) for b in modem.props[MODEM_IFACE]['SupportedBands']]
        if any(int(b) not in supported and int(b) != 256 for b in bands):
            _raise(UNSUPPORTED, 'Band not supported')
        _update(modem, MODEM_IFACE, {'CurrentBands': dbus.Array([U(b) for b in bands], signature='u')})

    return [('Enable', 'b', '', enable), ('SetCurrentModes', '(uu)', '', set_current_modes),
            ('SetCurrentBands', 'au', '', set_current_bands), ('Reset', '', '', ''),
            ('FactoryReset', 's', '', ''), ('SetPowerState', 'u', '', ''),
            ('SetCurrentCapabilities', 'u', '', ''), ('ListBearers', '', 'ao', 'ret = dbus.Array([], signature="o")'),
            ('CreateBearer', 'a{sv}', 'o', ''), ('DeleteBearer', 'o', '', ''),
            ('Command', 'su', 's', 'ret = ""'), ('GetCellInfo', '', 'aa{sv}', 'ret = dbus.Array([], signature="a{sv}")')]


def _modem3gpp_methods(modem):
    fake = modem.qel_fake

    def register(self, operator_id):
        networks = fake['Networks']
        if operator_id and networks and not any(n.get('operator-code') == operator_id for n in networks):
            _raise(ERROR + 'MobileEquipment.NetworkNotAllowed', 'Network not allowed')
        props = {'RegistrationState': U(REG_HOME)}
        if operator_id:
            props['OperatorCode'] = operator_id
            for n in networks:
                if n.get('operator-code') == operator_id:
                    props['OperatorName'] = n.get('operator-long', '')
        _update(modem, MODEM3GPP_IFACE, props)

    def scan(self):
        out = dbus.Array([], signature='a{sv}')
        for n in fake['Networks']:
            entry = dbus.Dictionary({}, signature='sv')
            for k, v in n.items():
                entry[k] = U(v) if isinstance(v, int) else v
            out.append(entry)
        return out

    return [('Register', 's', '', register), ('Scan', '', 'aa{sv}', scan),
            ('SetEpsUeModeOperation', 'u', '', ''), ('SetInitialEpsBearerSettings', 'a{sv}', '', ''),
            ('SetPacketServiceState', 'u', '', ''), ('DisableFacilityLock', '(us)', '', ''),
            ('SetCarrierLock', 'ay', '', '')]


def _merged(defaults, overrides):
    out = dict(defaults)
    out.update(overrides)
    return out


@dbus.service.method(MOCK_IFACE, in_signature='a{sa{sv}}', out_signature='o')
def AddModem(self, overrides):
    '''Adds a modem and its SIM and announces them; answers the modem's path.

    overrides: interface name -> properties that replace the defaults. Under
    "org.freedesktop.ModemManager1.Sim" the SIM's; a "Sim" of "/" in the modem's means no SIM.
    Under "org.qel.Fake": "Pin", "Puk" (texts), "PinRetries", "PukRetries" (numbers), "Lock"
    ("none", "sim-pin", "sim-puk") and "Networks" (the scan's result, a list of dictionaries).
    '''
    n = self.qel_next_modem
    self.qel_next_modem += 1
    path = f'{MAIN_OBJ}/Modem/{n}'
    fake = _merged(fake_defaults(), overrides.get(FAKE_KEY, {}))
    fake['Pin'], fake['Puk'], fake['Lock'] = str(fake['Pin']), str(fake['Puk']), str(fake['Lock'])
    fake['PinRetries'], fake['PukRetries'] = int(fake['PinRetries']), int(fake['PukRetries'])
    fake['Networks'] = [dict(x) for x in fake['Networks']]

    modem_props = _merged(modem_defaults(n), overrides.get(MODEM_IFACE, {}))
    self.AddObject(path, MODEM_IFACE, modem_props, [])
    modem = mockobject.objects[path]
    modem.qel_fake = fake
    modem.qel_card = None
    modem.qel_on_unlock = []
    modem.qel_on_enable = []
    modem.AddMethods(MODEM_IFACE, _modem_methods(modem))
    modem.AddProperties(MODEM3GPP_IFACE, _merged(modem3gpp_defaults(), overrides.get(MODEM3GPP_IFACE, {})))
    modem.AddMethods(MODEM3GPP_IFACE, _modem3gpp_methods(modem))
    modem.AddMethods(SIMPLE_IFACE, [('Connect', 'a{sv}', 'o', 'ret = dbus.ObjectPath("/")'),
                                    ('Disconnect', 'o', '', ''),
                                    ('GetStatus', '', 'a{sv}', 'ret = dbus.Dictionary({}, signature="sv")')])
    modem.props.setdefault(SIMPLE_IFACE, {})
    for iface, props in overrides.items():
        if iface not in (MODEM_IFACE, MODEM3GPP_IFACE, SIM_IFACE, FAKE_KEY):
            modem.AddProperties(iface, props)

    sim_path = str(modem_props['Sim'])
    # Lock and tries as the card has them, before anyone sees the modem.
    lock = {'none': LOCK_NONE, 'sim-pin': LOCK_SIM_PIN, 'sim-puk': LOCK_SIM_PUK}[fake['Lock']]
    if sim_path != '/':
        sim_props = _merged(sim_defaults(), overrides.get(SIM_IFACE, {}))
        if lock != LOCK_NONE:
            # A locked card tells nothing of itself until it is unlocked.
            modem.qel_card = {k: sim_props[k] for k in CARD_IDENTITY + CARD_FILES}
            sim_props.update({k: _blank(k) for k in CARD_IDENTITY + CARD_FILES})
        self.AddObject(sim_path, SIM_IFACE, sim_props, [])
        mockobject.objects[sim_path].AddMethods(SIM_IFACE, _sim_methods(modem))
    modem.props[MODEM_IFACE]['UnlockRequired'] = U(lock)
    modem.props[MODEM_IFACE]['UnlockRetries'] = dbus.Dictionary(
        {U(LOCK_SIM_PIN): U(fake['PinRetries']), U(LOCK_SIM_PUK): U(fake['PukRetries'])}, signature='uu')
    if sim_path == '/':
        modem.props[MODEM_IFACE]['State'] = dbus.Int32(STATE_FAILED)
        modem.props[MODEM_IFACE]['StateFailedReason'] = U(2)
        modem.props[MODEM_IFACE]['UnlockRequired'] = U(0)
    elif lock != LOCK_NONE:
        modem.props[MODEM_IFACE]['State'] = dbus.Int32(STATE_LOCKED)

    self.EmitSignal(OM_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [dbus.ObjectPath(path), modem.props])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def RemoveModem(self, path):
    '''Removes a modem and its SIM, announcing it as ModemManager does when one is unplugged.'''
    modem = mockobject.objects[str(path)]
    interfaces = dbus.Array(list(modem.props.keys()), signature='s')
    sim_path = str(modem.props[MODEM_IFACE]['Sim'])
    self.RemoveObject(str(path))
    if sim_path in mockobject.objects:
        self.RemoveObject(sim_path)
    self.EmitSignal(OM_IFACE, 'InterfacesRemoved', 'oas', [dbus.ObjectPath(path), interfaces])


@dbus.service.method(MOCK_IFACE, in_signature='oa{sa{sv}}', out_signature='')
def AddInterfaces(self, path, interfaces):
    '''Adds interfaces with their properties to a modem and announces them.'''
    modem = mockobject.objects[str(path)]
    for iface, props in interfaces.items():
        modem.AddProperties(iface, props)
    self.EmitSignal(OM_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [dbus.ObjectPath(path), interfaces])


@dbus.service.method(MOCK_IFACE, in_signature='oas', out_signature='')
def RemoveInterfaces(self, path, interfaces):
    '''Removes interfaces from a modem and announces it.'''
    modem = mockobject.objects[str(path)]
    for iface in interfaces:
        modem.props.pop(str(iface), None)
    self.EmitSignal(OM_IFACE, 'InterfacesRemoved', 'oas', [dbus.ObjectPath(path), interfaces])


@dbus.service.method(MOCK_IFACE, in_signature='osa{sv}', out_signature='')
def SetProperties(self, path, iface, props):
    '''Sets properties of any object (added ones too) and signals the change.'''
    _update(mockobject.objects[str(path)], str(iface), props)


@dbus.service.method(MOCK_IFACE, in_signature='osa{sv}', out_signature='')
def SetPropertiesQuietly(self, path, iface, props):
    '''Sets properties without telling the change: what the daemon's cache holds when it has not
    (yet) announced a new value, which a Get still answers.'''
    obj = mockobject.objects[str(path)]
    for name, value in props.items():
        obj.props.setdefault(str(iface), {})[str(name)] = value


@dbus.service.method(MOCK_IFACE, in_signature='ssa{sv}', out_signature='')
def AddPlainObject(self, path, iface, props):
    '''Adds an object without methods (AddMethod adds them); AddObject's method list cannot be
    empty from every client.'''
    self.AddObject(path, iface, props, [])


@dbus.service.method(MOCK_IFACE, in_signature='ssb', out_signature='')
def SetRefused(self, iface, method, refused):
    '''Refuses (or serves again) a method, on every object, with Core.Unauthorized: what the daemon
    answers a caller whom polkit does not let do it. A refused call is still logged.'''
    pair = (str(iface), str(method))
    if refused:
        REFUSED.add(pair)
    else:
        REFUSED.discard(pair)


@dbus.service.method(MOCK_IFACE, in_signature='os', out_signature='s')
def FakeState(self, path, key):
    '''The fake SIM's own state ("Pin", "Lock", "PinRetries"...) as text, for checks.'''
    return str(mockobject.objects[str(path)].qel_fake.get(str(key), ''))
