'''The fake ModemManager's messages and USSD, loaded into the manager object of
modemmanager_template.py with AddTemplate (MmMessagesFake does it).

AddMessaging(modem, storages, default) gives a modem the Messaging interface: messages live as
/org/freedesktop/ModemManager1/SMS/<n> objects, created by the backend (Create, then Send or Store)
or delivered by the test (DeliverSms). AddUssd(modem, replies) gives it the 3GPP USSD interface:
each code or answer has its reply and the next session state; a text it does not know fails as the
network refuses it; a code whose next state is USSD_SILENT gets no answer at all (the session
stays active until it is cancelled); SetRefused refuses Initiate, Respond and Cancel as it refuses
any method. Settings of the fake itself sit on the modem as Python members: qel_send_fails (the
next sends fail), qel_ussd (the replies).

The start follows the daemon's order: a modem whose card is locked gets its Messaging interface
only once the card is unlocked, and the messages its stores held before (DeliverSms without
announcing) are listed only while the modem is being enabled, each signalled as the daemon signals
what it reads from the stores.
'''

import os
import sys
import time

import dbus

from dbusmock import MOCK_IFACE, mockobject

# The helpers shared by the templates stand beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_properties import update as _update  # noqa: E402 pylint: disable=wrong-import-position
from fake_properties import refusal as _refusal  # noqa: E402 pylint: disable=wrong-import-position

MAIN_OBJ = '/org/freedesktop/ModemManager1'
MESSAGING_IFACE = 'org.freedesktop.ModemManager1.Modem.Messaging'
USSD_IFACE = 'org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd'
SMS_IFACE = 'org.freedesktop.ModemManager1.Sms'
OM_IFACE = 'org.freedesktop.DBus.ObjectManager'

ERROR = 'org.freedesktop.ModemManager1.Error.'

# MMSmsState, MMSmsPduType, MMSmsStorage
STATE_UNKNOWN, STATE_STORED, STATE_RECEIVING, STATE_RECEIVED, STATE_SENDING, STATE_SENT = range(6)
PDU_DELIVER, PDU_SUBMIT, PDU_STATUS_REPORT = 1, 2, 3
DELIVERY_UNKNOWN = 0x100
# MMModem3gppUssdSessionState
USSD_IDLE, USSD_ACTIVE, USSD_USER_RESPONSE = 1, 2, 3
# Not states: the reply's "state after" that makes the network stay silent, or the modem report
# the network's silence (the session is left active either way).
USSD_SILENT, USSD_NETWORK_TIMEOUT = 0, 100
# MMModemState: enabled, and locked.
MODEM_ENABLED, MODEM_LOCKED = 6, 2
MODEM_IFACE = 'org.freedesktop.ModemManager1.Modem'


def U(v):
    return dbus.UInt32(v)


def load(mock, parameters):
    mock.qel_next_sms = 0


def _raise(name, text):
    raise dbus.exceptions.DBusException(text, name=ERROR + name)


def _sms_defaults():
    return {
        'State': U(STATE_UNKNOWN), 'PduType': U(PDU_SUBMIT), 'Number': '', 'Text': '',
        'Data': dbus.Array([], signature='y'), 'SMSC': '',
        'Validity': dbus.Struct((U(0), dbus.UInt32(0, variant_level=1)), signature='uv'),
        'Class': dbus.Int32(-1), 'TeleserviceId': U(0), 'ServiceCategory': U(0),
        'DeliveryReportRequest': False, 'MessageReference': U(0), 'Timestamp': '',
        'DischargeTimestamp': '', 'DeliveryState': U(DELIVERY_UNKNOWN), 'Storage': U(0),
    }


def _messages(modem):
    return [str(p) for p in modem.props[MESSAGING_IFACE]['Messages']]


def _set_messages(modem, paths):
    _update(modem, MESSAGING_IFACE, {'Messages': dbus.Array([dbus.ObjectPath(p) for p in paths], signature='o')})


def _new_sms(manager, modem, props, listed=True):
    n = manager.qel_next_sms
    manager.qel_next_sms += 1
    path = f'{MAIN_OBJ}/SMS/{n}'
    values = _sms_defaults()
    values.update(props)
    manager.AddObject(path, SMS_IFACE, values, [])
    sms = mockobject.objects[path]

    def send(self):
        if sms.props[SMS_IFACE]['State'] not in (U(STATE_UNKNOWN), U(STATE_STORED)):
            _raise('Core.WrongState', 'Cannot send a message in this state')
        if modem.qel_send_fails > 0:
            modem.qel_send_fails -= 1
            _raise('MessageError.NetworkFailure', 'Network failure')
        modem.qel_sent.append((str(sms.props[SMS_IFACE]['Number']), str(sms.props[SMS_IFACE]['Text'])))
        _update(sms, SMS_IFACE, {'State': U(STATE_SENT), 'MessageReference': U(len(modem.qel_sent))})

    def store(self, storage):
        if int(storage) not in [int(s) for s in modem.props[MESSAGING_IFACE]['SupportedStorages']]:
            _raise('Core.Unsupported', 'Storage not supported')
        if modem.qel_store_fails > 0:
            modem.qel_store_fails -= 1
            _raise('MessageError.MemoryFull', 'Memory full')
        _update(sms, SMS_IFACE, {'Storage': U(storage), 'State': U(STATE_STORED)})

    sms.AddMethods(SMS_IFACE, [('Send', '', '', send), ('Store', 'u', '', store)])
    if listed:
        _set_messages(modem, _messages(modem) + [path])
    return path


def _enabled(modem):
    return int(modem.props[MODEM_IFACE]['State']) >= MODEM_ENABLED


def _read_stores(modem):
    '''Enabling: the daemon lists what the stores held, signalling each as it reads it.'''
    held, modem.qel_held = modem.qel_held, []
    for path in held:
        _set_messages(modem, _messages(modem) + [path])
        modem.EmitSignal(MESSAGING_IFACE, 'Added', 'ob', [dbus.ObjectPath(path), True])


def _messaging_methods(manager, modem):
    def list_messages(self):
        return dbus.Array([dbus.ObjectPath(p) for p in _messages(modem)], signature='o')

    def delete(self, path):
        path = str(path)
        if path not in _messages(modem):
            _raise('Core.NotFound', 'No such message')
        if modem.qel_delete_fails > 0:
            modem.qel_delete_fails -= 1
            _raise('Core.Failed', 'Cannot delete')
        _set_messages(modem, [p for p in _messages(modem) if p != path])
        manager.RemoveObject(path)
        modem.EmitSignal(MESSAGING_IFACE, 'Deleted', 'o', [dbus.ObjectPath(path)])

    def create(self, props):
        if 'text' not in props or 'number' not in props:
            _raise('Core.InvalidArgs', 'Missing text or number')
        values = {'Number': str(props['number']), 'Text': str(props['text']), 'PduType': U(PDU_SUBMIT)}
        if 'delivery-report-request' in props:
            values['DeliveryReportRequest'] = bool(props['delivery-report-request'])
        if 'smsc' in props:
            values['SMSC'] = str(props['smsc'])
        if 'validity' in props:
            kind, value = props['validity']
            values['Validity'] = dbus.Struct((U(kind), dbus.UInt32(value, variant_level=1)), signature='uv')
        path = _new_sms(manager, modem, values)
        modem.EmitSignal(MESSAGING_IFACE, 'Added', 'ob', [dbus.ObjectPath(path), False])
        return dbus.ObjectPath(path)

    return [('List', '', 'ao', list_messages), ('Delete', 'o', '', delete), ('Create', 'a{sv}', 'o', create)]


@dbus.service.method(MOCK_IFACE, in_signature='oauu', out_signature='')
def AddMessaging(self, modem_path, storages, default):
    '''Gives a modem the Messaging interface with these storages (MMSmsStorage) and announces it.'''
    modem = mockobject.objects[str(modem_path)]
    modem.qel_send_fails = 0
    modem.qel_store_fails = 0
    modem.qel_delete_fails = 0
    modem.qel_sent = []
    modem.qel_held = []
    props = {'Messages': dbus.Array([], signature='o'),
             'SupportedStorages': dbus.Array([U(s) for s in storages], signature='u'),
             'DefaultStorage': U(default)}

    def add():
        modem.AddProperties(MESSAGING_IFACE, props)
        modem.AddMethods(MESSAGING_IFACE, _messaging_methods(self, modem))
        self.EmitSignal(OM_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                        [dbus.ObjectPath(modem_path), dbus.Dictionary({MESSAGING_IFACE: props}, signature='sa{sv}')])

    if int(modem.props[MODEM_IFACE]['State']) == MODEM_LOCKED:
        modem.qel_on_unlock.append(add)
    else:
        add()


@dbus.service.method(MOCK_IFACE, in_signature='ossusb', out_signature='o')
def DeliverSms(self, modem_path, number, text, storage, timestamp, announce):
    '''A message from the network: stored in `storage` (0: held by ModemManager alone), its
    arrival signalled when `announce` (else it is one the modem held before).'''
    modem = mockobject.objects[str(modem_path)]
    # Held in a store of a modem not enabled yet: the daemon reads it while enabling.
    held = not announce and storage != 0 and not _enabled(modem)
    path = _new_sms(self, modem, {'Number': number, 'Text': text, 'PduType': U(PDU_DELIVER),
                                  'State': U(STATE_RECEIVED), 'Storage': U(storage),
                                  'Timestamp': timestamp, 'SMSC': '+491720000000'}, listed=not held)
    if held:
        if not modem.qel_held:
            modem.qel_on_enable.append(lambda: _read_stores(modem))
        modem.qel_held.append(path)
    elif announce:
        modem.EmitSignal(MESSAGING_IFACE, 'Added', 'ob', [dbus.ObjectPath(path), True])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='oa{sv}', out_signature='o')
def DeliverSmsWith(self, modem_path, props):
    '''A message from the network with properties of the test's choice over a received one's
    (a class-0 message, a status report...), its arrival signalled.'''
    modem = mockobject.objects[str(modem_path)]
    values = {'PduType': U(PDU_DELIVER), 'State': U(STATE_RECEIVED), 'Storage': U(0)}
    values.update(props)
    path = _new_sms(self, modem, values)
    modem.EmitSignal(MESSAGING_IFACE, 'Added', 'ob', [dbus.ObjectPath(path), True])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='osu', out_signature='')
def SetFakeCount(self, modem_path, name, count):
    '''One of the fake's failure counts: "send", "store" or "delete" fail that many times.'''
    setattr(mockobject.objects[str(modem_path)], f'qel_{name}_fails', int(count))


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='a(ss)')
def SentMessages(self, modem_path):
    '''(number, text) of every message the modem sent, oldest first.'''
    return dbus.Array(mockobject.objects[str(modem_path)].qel_sent, signature='(ss)')


def _ussd_methods(modem):
    def answer(text, initiate):
        state = int(modem.props[USSD_IFACE]['State'])
        if initiate and state != USSD_IDLE:
            _raise('Core.WrongState', 'A USSD session is already active')
        if not initiate and state != USSD_USER_RESPONSE:
            _raise('Core.WrongState', 'No USSD session is waiting for an answer')
        found = modem.qel_ussd.get(str(text))
        if found is None:
            _update(modem, USSD_IFACE, {'State': U(USSD_IDLE)})
            _raise('Core.Failed', 'The network refused the request')
        reply, next_state = found
        if next_state == USSD_NETWORK_TIMEOUT:
            _update(modem, USSD_IFACE, {'State': U(USSD_ACTIVE)})
            _raise('MobileEquipment.NetworkTimeout', 'Network timeout')
        if next_state == USSD_SILENT:
            _update(modem, USSD_IFACE, {'State': U(USSD_ACTIVE)})
            return None
        _update(modem, USSD_IFACE, {'State': U(next_state)})
        return reply

    # The daemon answers a request only when the network does: the answer is held while it is
    # silent, and a cancel ends it.
    def asked(name, initiate):
        def method(self, text, done, fail):
            modem.call_log.append((int(time.time()), name, [text]))
            # dbusmock's refusal (SetRefused) does not reach methods of this kind.
            refused = _refusal(USSD_IFACE, name)
            if refused:
                fail(refused)
                return
            try:
                reply = answer(text, initiate)
            except dbus.exceptions.DBusException as e:
                fail(e)
                return
            if reply is None:
                modem.qel_ussd_waiting = fail
            else:
                done(reply)
        fn = dbus.service.method(USSD_IFACE, in_signature='s', out_signature='s',
                                 async_callbacks=('done', 'fail'))(method)
        fn.__name__ = name
        return fn

    def cancel(self):
        waiting, modem.qel_ussd_waiting = modem.qel_ussd_waiting, None
        _update(modem, USSD_IFACE, {'State': U(USSD_IDLE), 'NetworkRequest': '', 'NetworkNotification': ''})
        if waiting:
            waiting(dbus.exceptions.DBusException('USSD session cancelled', name=ERROR + 'Core.Cancelled'))

    return [('Cancel', '', '', cancel)], {'Initiate': asked('Initiate', True), 'Respond': asked('Respond', False)}


@dbus.service.method(MOCK_IFACE, in_signature='oasasau', out_signature='')
def AddUssd(self, modem_path, codes, replies, states):
    '''Gives a modem the USSD interface: each code (or answer) gets its reply and the session
    state after it (USSD_SILENT: no reply ever; USSD_NETWORK_TIMEOUT: the modem reports the
    network's silence; the session stays active either way).'''
    modem = mockobject.objects[str(modem_path)]
    modem.qel_ussd = {str(c): (str(r), int(s)) for c, r, s in zip(codes, replies, states)}
    modem.qel_ussd_waiting = None
    props = {'State': U(USSD_IDLE), 'NetworkNotification': '', 'NetworkRequest': ''}
    modem.AddProperties(USSD_IFACE, props)
    plain, held = _ussd_methods(modem)
    modem.AddMethods(USSD_IFACE, plain)
    # Methods that answer later are looked up by dbusmock in this table like its own.
    for name, fn in held.items():
        modem.methods.setdefault(USSD_IFACE, {})[name] = ('s', 's', '', fn)
    self.EmitSignal(OM_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                    [dbus.ObjectPath(modem_path), dbus.Dictionary({USSD_IFACE: props}, signature='sa{sv}')])
