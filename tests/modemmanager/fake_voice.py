'''The fake ModemManager's voice calls, loaded into the running fake with AddTemplate: the Voice
interface on a modem (AddVoice) and call objects that follow ModemManager's call states. Tests
play the far end: VoiceRingIn (a call comes in), VoiceRemoteAnswer and VoiceRemoteHangup.
'''

import os
import sys
import time

import dbus

from dbusmock import MOCK_IFACE, mockobject

# The helpers shared by the templates stand beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_properties import update as _update  # noqa: E402 pylint: disable=wrong-import-position

MAIN_OBJ = '/org/freedesktop/ModemManager1'
VOICE_IFACE = 'org.freedesktop.ModemManager1.Modem.Voice'
CALL_IFACE = 'org.freedesktop.ModemManager1.Call'
OM_IFACE = 'org.freedesktop.DBus.ObjectManager'
ERROR = 'org.freedesktop.ModemManager1.Error.'

# MMCallState, MMCallStateReason, MMCallDirection
UNKNOWN, DIALING, RINGING_OUT, RINGING_IN, ACTIVE, HELD, WAITING, TERMINATED = range(8)
R_OUTGOING_STARTED, R_INCOMING_NEW, R_ACCEPTED, R_TERMINATED, R_REFUSED_OR_BUSY = 1, 2, 3, 4, 5
INCOMING, OUTGOING = 1, 2


def load(mock, parameters):
    mock.qel_next_call = getattr(mock, 'qel_next_call', 0)


def _raise(name, text):
    raise dbus.exceptions.DBusException(text, name=ERROR + name)


def _state(call):
    return int(call.props[CALL_IFACE]['State'])


def _set_state(call, state, reason):
    old = _state(call)
    if old == state:
        return
    _update(call, CALL_IFACE, {'State': dbus.Int32(state), 'StateReason': dbus.Int32(reason)})
    call.EmitSignal(CALL_IFACE, 'StateChanged', 'iiu', [dbus.Int32(old), dbus.Int32(state), dbus.UInt32(reason)])


def _calls(modem, *states):
    out = [mockobject.objects[p] for p in modem.qel_voice['calls'] if p in mockobject.objects]
    return [c for c in out if not states or _state(c) in states]


def _publish_list(modem):
    _update(modem, VOICE_IFACE, {'Calls': dbus.Array([dbus.ObjectPath(p) for p in modem.qel_voice['calls']],
                                                     signature='o')})


def _accept_next(modem):
    '''The waiting call first, else a ringing one, else the held calls come back.'''
    for state in (WAITING, RINGING_IN):
        ready = _calls(modem, state)
        if ready:
            _set_state(ready[0], ACTIVE, R_ACCEPTED)
            return True
    return False


def _new_call(main, modem, direction, number, state, reason):
    n = main.qel_next_call
    main.qel_next_call += 1
    path = f'{MAIN_OBJ}/Call/{n}'
    props = {
        'State': dbus.Int32(state),
        'StateReason': dbus.Int32(reason),
        'Direction': dbus.Int32(direction),
        'Number': dbus.String(number),
        'Multiparty': dbus.Boolean(False),
        'AudioPort': dbus.String(''),
        'AudioFormat': dbus.Dictionary({}, signature='sv'),
    }
    main.AddObject(path, CALL_IFACE, props, [])
    call = mockobject.objects[path]
    call.AddMethods(CALL_IFACE, _call_methods(modem, call))
    modem.qel_voice['calls'].append(path)
    _publish_list(modem)
    modem.EmitSignal(VOICE_IFACE, 'CallAdded', 'o', [dbus.ObjectPath(path)])
    return path


def _call_methods(modem, call):
    fake = modem.qel_voice

    def start(self):
        if _state(call) != UNKNOWN:
            _raise('Core.WrongState', 'Call already started')
        number = str(call.props[CALL_IFACE]['Number'])
        if number in fake['refused']:
            _raise('Core.Failed', 'Dial refused')
        for active in _calls(modem, ACTIVE):
            _set_state(active, HELD, R_ACCEPTED)
        _set_state(call, DIALING, R_OUTGOING_STARTED)
        if number in fake['busy']:
            _set_state(call, TERMINATED, R_REFUSED_OR_BUSY)
            return
        _set_state(call, RINGING_OUT, R_OUTGOING_STARTED)

    def accept(self):
        if _state(call) not in (RINGING_IN, WAITING) or fake['refuse_accept']:
            _raise('Core.WrongState', 'Nothing to accept')
        for active in _calls(modem, ACTIVE):
            _set_state(active, HELD, R_ACCEPTED)
        _set_state(call, ACTIVE, R_ACCEPTED)

    def hangup(self):
        if _state(call) == TERMINATED:
            _raise('Core.WrongState', 'Call already ended')
        _set_state(call, TERMINATED, R_TERMINATED)

    def send_dtmf(self, tones):
        if _state(call) != ACTIVE:
            _raise('Core.WrongState', 'Call not active')
        fake['dtmf'] += str(tones)

    def join(self):
        if _state(call) != HELD or not _calls(modem, ACTIVE):
            _raise('Core.WrongState', 'Nothing to join')
        for c in _calls(modem, ACTIVE, HELD):
            _update(c, CALL_IFACE, {'Multiparty': dbus.Boolean(True)})
            _set_state(c, ACTIVE, R_ACCEPTED)

    return [('Start', '', '', start), ('Accept', '', '', accept), ('Hangup', '', '', hangup),
            ('SendDtmf', 's', '', send_dtmf), ('JoinMultiparty', '', '', join),
            ('LeaveMultiparty', '', '', ''), ('Deflect', 's', '', '')]


def _voice_methods(main, modem):
    fake = modem.qel_voice

    def create_call(self, properties):
        number = str(properties.get('number', ''))
        if not number:
            _raise('Core.InvalidArgs', 'No number')
        if number in fake['slow']:
            time.sleep(0.5)
        return dbus.ObjectPath(_new_call(main, modem, OUTGOING, number, UNKNOWN, 0))

    def delete_call(self, path):
        path = str(path)
        if path not in fake['calls']:
            _raise('Core.NotFound', 'No such call')
        call = mockobject.objects.get(path)
        if call is not None and _state(call) != TERMINATED:
            _set_state(call, TERMINATED, R_TERMINATED)
        fake['calls'].remove(path)
        if call is not None:
            main.RemoveObject(path)
        _publish_list(modem)
        modem.EmitSignal(VOICE_IFACE, 'CallDeleted', 'o', [dbus.ObjectPath(path)])

    def list_calls(self):
        return dbus.Array([dbus.ObjectPath(p) for p in fake['calls']], signature='o')

    def hangup_all(self):
        for c in _calls(modem, DIALING, RINGING_OUT, RINGING_IN, ACTIVE, HELD, WAITING):
            _set_state(c, TERMINATED, R_TERMINATED)

    def hold_and_accept(self):
        active = _calls(modem, ACTIVE)
        held = _calls(modem, HELD)
        for c in active:
            _set_state(c, HELD, R_ACCEPTED)
        if not _accept_next(modem):
            for c in held:
                _set_state(c, ACTIVE, R_ACCEPTED)

    def hangup_and_accept(self):
        for c in _calls(modem, ACTIVE):
            _set_state(c, TERMINATED, R_TERMINATED)
        if not _accept_next(modem):
            for c in _calls(modem, HELD):
                _set_state(c, ACTIVE, R_ACCEPTED)

    def waiting_setup(self, enable):
        fake['waiting'] = bool(enable)

    def waiting_query(self):
        return dbus.Boolean(fake['waiting'])

    return [('CreateCall', 'a{sv}', 'o', create_call), ('DeleteCall', 'o', '', delete_call),
            ('ListCalls', '', 'ao', list_calls), ('HangupAll', '', '', hangup_all),
            ('HoldAndAccept', '', '', hold_and_accept), ('HangupAndAccept', '', '', hangup_and_accept),
            ('Transfer', '', '', ''), ('CallWaitingSetup', 'b', '', waiting_setup),
            ('CallWaitingQuery', '', 'b', waiting_query)]


@dbus.service.method(MOCK_IFACE, in_signature='oa{sv}', out_signature='')
def AddVoice(self, modem_path, settings):
    '''Gives a modem the Voice interface and announces it.

    settings: "Busy" (numbers whose call the far end refuses), "Refused" (numbers whose Start
    fails), "Slow" (numbers whose CreateCall takes half a second), "RefuseAccept" (answering
    fails), "Waiting" (the network's call waiting).
    '''
    modem = mockobject.objects[str(modem_path)]
    modem.qel_voice = {'calls': [], 'dtmf': '', 'busy': [str(n) for n in settings.get('Busy', [])],
                       'refused': [str(n) for n in settings.get('Refused', [])],
                       'slow': [str(n) for n in settings.get('Slow', [])],
                       'refuse_accept': bool(settings.get('RefuseAccept', False)),
                       'waiting': bool(settings.get('Waiting', False))}
    props = {'Calls': dbus.Array([], signature='o'), 'EmergencyOnly': dbus.Boolean(False)}
    modem.AddProperties(VOICE_IFACE, props)
    modem.AddMethods(VOICE_IFACE, _voice_methods(self, modem))
    self.EmitSignal(OM_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                    [dbus.ObjectPath(modem_path), {VOICE_IFACE: modem.props[VOICE_IFACE]}])


@dbus.service.method(MOCK_IFACE, in_signature='os', out_signature='o')
def VoiceRingIn(self, modem_path, number):
    '''A call comes in from `number`: ringing, or waiting while another call is up.'''
    modem = mockobject.objects[str(modem_path)]
    busy = _calls(modem, DIALING, RINGING_OUT, ACTIVE, HELD)
    return dbus.ObjectPath(_new_call(self, modem, INCOMING, str(number), WAITING if busy else RINGING_IN,
                                     R_INCOMING_NEW))


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='b')
def VoiceRemoteAnswer(self, call_path):
    '''The far end answers an outgoing call that rings.'''
    call = mockobject.objects.get(str(call_path))
    if call is None or _state(call) not in (DIALING, RINGING_OUT):
        return False
    _set_state(call, ACTIVE, R_ACCEPTED)
    return True


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='b')
def VoiceRemoteHangup(self, call_path):
    '''The far end ends the call.'''
    call = mockobject.objects.get(str(call_path))
    if call is None or _state(call) == TERMINATED:
        return False
    _set_state(call, TERMINATED, R_TERMINATED)
    return True


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='a(osii)')
def VoiceCalls(self, modem_path):
    '''The modem's calls: path, number, direction and state.'''
    modem = mockobject.objects[str(modem_path)]
    return dbus.Array([dbus.Struct((dbus.ObjectPath(c.path if hasattr(c, 'path') else c._object_path),
                                    str(c.props[CALL_IFACE]['Number']),
                                    int(c.props[CALL_IFACE]['Direction']), _state(c)), signature='osii')
                       for c in _calls(modem)], signature='(osii)')


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='s')
def VoiceDtmf(self, modem_path):
    '''The tones sent on the modem's calls so far.'''
    return mockobject.objects[str(modem_path)].qel_voice['dtmf']


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='b')
def VoiceWaiting(self, modem_path):
    '''The network's call waiting as the fake keeps it.'''
    return dbus.Boolean(mockobject.objects[str(modem_path)].qel_voice['waiting'])
