'''An AT-command modem of our own for the real ModemManager daemon: it listens on a Unix socket
(the name given, in the current folder), which the daemon opens as the port of a virtual modem
(its Test interface's SetProfile), and answers what the generic plugin asks: identity, the card
(+CPIN, +CIMI and its files through +CRSM: ICCID, provider name, emergency numbers), the signal
and the registration (+CREG/+CGREG, unsolicited when it changes), two message stores in PDU mode
as most USB modems have, the SIM's "SM" holding one message and the modem's own "ME" (+CPMS with
its three memories, +CMGL, +CMGR, +CMGD, +CMGW), sending (+CMGS, the message after the "> "
prompt), USSD (+CUSD: "*101#" gets its reply, "*100#" a menu that asks a question (+CUSD: 1) and
answers the choice, "*111#" none: the network stays silent until the session is ended) and a
packet data call (+CGDCONT, then D*99...# answered CONNECT; the data stays silent, as no PPP peer
runs here). Anything else is answered ERROR, as a modem without that feature does.
Options after the socket's name:
  locked    the card asks for its PIN (1234) and tells nothing of itself until it has it; each
            wrong PIN costs one of its 3 tries (+CPINR, and +CSIM as the daemon reads them), and
            with none left it asks for the PUK
  held-me   the modem's own store holds two messages from before the start
  refuse-delete
            every +CMGD is refused (as "cmgd refuse" below) from the start
Every command is logged on standard output, and each unsolicited line sent too (prefixed "sent ").
Each +CMGD logs what it hit: "erased <store> <index> <number> <text>", or "erased <store> <index>
(empty)" where the place held nothing.
A line on standard input is the network's doing, or the test's question:
  sms <number> <text...>      a message arrives: stored where new messages go (the third memory
                              of +CPMS, "ME" once the daemon chose it), announced with +CMTI
  sms-sim <number> <text...>  a class-2 message arrives: the card's own, stored on the SIM
                              whatever +CPMS says, announced with +CMTI: "SM"
  sms-in <store> <number> <text...>
                              an ordinary message arrives and is stored in that store ("SM" or
                              "ME") whatever +CPMS says, as modems that keep arrivals on the card
                              do, announced with +CMTI naming it
  register / unregister       the network takes the modem or loses it (+CREG, +CGREG)
  ussd <status> [text...]     the network's USSD line (+CUSD: 2 ends a session, 5 times it out)
  dump                        prints each message held ("held <store> <index> <number> <text>"),
                              then "dump done"
  cmgs <answer>               how the following sends are answered: "ok" (the default), "refuse"
                              (+CMS ERROR: 500), "silent" (never answered, as a modem that hangs)
                              or "hold" (logged "holding <number> <text>", answered at "release");
                              said back as "cmgs <answer>" once taken
  release <ok|refuse>         the oldest held send is answered: sent or refused; said back as
                              "released <answer>"
  cmgd <answer>               how the following deletes are answered: "ok" (the default) or
                              "refuse" (+CMS ERROR: 500, logged "kept <store> <index>"); said
                              back as "cmgd <answer>" once taken
'''

import os
import socket
import sys
import threading

ICCID = '89440000000000000017'
PROVIDER = 'Card Provider'
EMERGENCY = '999'


def swapped(digits):
    '''BCD with the nibbles of each byte swapped and F filling, as the card stores numbers.'''
    if len(digits) % 2:
        digits += 'F'
    return ''.join(digits[i + 1] + digits[i] for i in range(0, len(digits), 2))


def card_file(hex_text):
    return '+CRSM: 144,0,"%s"' % hex_text


def septets(text):
    '''GSM 7-bit packing of text in the default alphabet's ASCII letters, digits and punctuation.'''
    bits, count, out = 0, 0, bytearray()
    for ch in text.encode('ascii'):
        bits |= (ch & 0x7F) << count
        count += 7
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return out.hex().upper()


def unpacked(hex_text, count):
    '''The first `count` septets of GSM 7-bit packed octets, as ASCII.'''
    data, out = bytes.fromhex(hex_text), []
    for i in range(count):
        bit = i * 7
        value = data[bit // 8] >> (bit % 8)
        if bit % 8 > 1 and bit // 8 + 1 < len(data):
            value |= data[bit // 8 + 1] << (8 - bit % 8)
        out.append(chr(value & 0x7F))
    return ''.join(out)


def deliver_pdu(number, text, stamp, sms_class=None):
    '''An SMS-DELIVER as the card stores it (the centre first), and the length of its TPDU.
    stamp: "yy/MM/dd,hh:mm:ss" in the network's own time; sms_class: the message class, if any.'''
    centre = '91' + swapped('491720000000')
    digits = number.lstrip('+')
    sender = '%02X91%s' % (len(digits), swapped(digits))
    when = ''.join(swapped(part) for part in stamp.replace(',', '/').replace(':', '/').split('/')) + '00'
    coding = '00' if sms_class is None else '%02X' % (0x10 | sms_class)
    tpdu = '04' + sender + '00' + coding + when + '%02X' % len(text) + septets(text)
    return '%02X%s' % (len(centre) // 2, centre) + tpdu, len(tpdu) // 2


def submitted(pdu):
    '''The number and text of an SMS-SUBMIT (centre first, 7-bit or UCS2 text without a header).'''
    data = bytes.fromhex(pdu)
    at = 1 + data[0]
    first = data[at]
    digits = data[at + 2]
    number_hex = data[at + 4:at + 4 + (digits + 1) // 2].hex().upper()
    number = ''.join(number_hex[i + 1] + number_hex[i] for i in range(0, len(number_hex), 2))[:digits]
    if data[at + 3] == 0x91:
        number = '+' + number
    at += 4 + (digits + 1) // 2
    coding = data[at + 1]
    at += 2 + {0: 0, 2: 1, 1: 7, 3: 7}[(first >> 3) & 3]
    length = data[at]
    body = data[at + 1:]
    if coding & 0x0C == 0x08:
        return number, body[:length].decode('utf-16-be')
    return number, unpacked(body.hex(), length)


SPN = ('00' + PROVIDER.encode('ascii').hex().upper()).ljust(34, 'F')
ECC = (swapped(EMERGENCY) + 'FF').ljust(30, 'F')

ANSWERS = {
    'AT': '', 'ATZ': '', 'ATE0': '', 'ATV1': '', 'AT+CMEE=1': '', 'ATX4': '', 'AT&C1': '', 'ATH': '',
    'AT+CFUN=1': '', 'AT+CFUN?': '+CFUN: 1',
    'AT+GCAP': '+GCAP: +CGSM', 'ATI': 'QEL Devices QEL-M200',
    'AT+CGMI': 'QEL Devices', 'AT+CGMM': 'QEL-M200', 'AT+CGMR': 'M200.11.002', 'AT+CGSN': '356938035643809',
    'AT+CPIN?': '+CPIN: READY', 'AT+CIMI': '262011234567890',
    'AT+CRSM=176,12258,0,0,10': card_file(swapped(ICCID)),
    'AT+CRSM=176,28486,0,0,17': card_file(SPN),
    'AT+CRSM=176,28599,0,0,15': card_file(ECC),
    'AT+CSQ': '+CSQ: 20,99',
    'AT+CREG=1': '', 'AT+CREG=2': '', 'AT+CGREG=1': '', 'AT+CGREG=2': '', 'AT+COPS=0': '',
    'AT+CSCS=?': '+CSCS: ("IRA","GSM")', 'AT+CSCS?': '+CSCS: "GSM"', 'AT+CSCS="GSM"': '', 'AT+CSCS="IRA"': '',
    'AT+CUSD=?': '+CUSD: (0-2)', 'AT+CUSD=1': '', 'AT+CUSD=0': '', 'AT+CUSD=2': '',
}
# Messages: PDU mode, two stores, the SIM ("SM") holding one message from before the start and
# the modem's own ("ME") empty unless told otherwise. +CPMS names three memories: the first is
# read and deleted in, the second written to, the third where the network's messages go. Each
# message is (state, PDU with the centre first, length of its TPDU); states as +CMGL tells them:
# 0 received unread, 1 received read, 2 stored unsent, 3 stored sent.
ANSWERS.update({
    'AT+CMGF=?': '+CMGF: (0)', 'AT+CMGF=0': '', 'AT+CSCA?': '+CSCA: "+491720000000",145',
    'AT+CPMS=?': '+CPMS: ("SM","ME"),("SM","ME"),("SM","ME")',
    'AT+CNMI=?': '+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)', 'AT+CSDH=1': '',
})
SIZES = {'SM': 30, 'ME': 100}
STORES = {'SM': {}, 'ME': {}}
MEMORIES = ['SM', 'SM', 'SM']
HELD_ME = [('+15550003', 'Waiting in the modem', '24/03/01,11:00:00'),
           ('+15550004', 'Read in the modem before', '24/03/01,09:00:00')]
# Packet data: the contexts the modem holds, and whether a call is up.
ANSWERS.update({
    'AT+CGDCONT=?': '+CGDCONT: (1-4),"IP",,,(0-2),(0-4)',
    'AT+CGATT?': '+CGATT: 1', 'AT+CGACT?': '+CGACT: 1,0',
})
CONTEXTS = {}
# USSD codes the network answers (the rest it leaves unanswered), and the menu that asks first.
USSD = {'*101#': 'Data left: 1.2 GB'}
MENU = ('*100#', '1 Balance 2 Offers', {'1': 'Balance: 5.00', '2': 'No offers today'})


PIN = '1234'
PUK = '12345678'
PIN_TRIES, PUK_TRIES = 3, 10
STATE = {'locked': False, 'data': None, 'registered': True, 'menu': False, 'pending': None,
         'pin_tries': PIN_TRIES, 'puk_tries': PUK_TRIES, 'message_ref': 0, 'cmgs': 'ok',
         'cmgd': 'ok'}
CONNECTIONS = []
# Sends held unanswered (number, text) until the test releases them, oldest first, and the
# connection each came on.
HELD_SENDS = []
HELD_ON = []
LOCK = threading.Lock()
# What a locked card refuses to tell.
CARD_READS = ('AT+CIMI', 'AT+CRSM')


def reply(*lines):
    return ''.join('\r\n%s\r\n' % line for line in lines) + '\r\nOK\r\n'


def card_state():
    if not STATE['locked']:
        return 'READY'
    return 'SIM PIN' if STATE['pin_tries'] else 'SIM PUK'


def hold(store, state, number, text, stamp, sms_class=None):
    '''Files a received message in the store's lowest free place, as modems do; its index.'''
    index = 1
    while index in STORES[store]:
        index += 1
    pdu, length = deliver_pdu(number, text, stamp, sms_class)
    STORES[store][index] = (state, pdu, length, number, text)
    return index


def memories_answer():
    return '+CPMS: ' + ','.join('%d,%d' % (len(STORES[m]), SIZES[m]) for m in MEMORIES)


def unlock(command):
    fields = [f.strip().strip('"') for f in command.split('=', 1)[1].split(',')]
    if not STATE['locked']:
        return '\r\n+CME ERROR: 3\r\n'
    if STATE['pin_tries'] == 0:
        # The card wants its PUK and a new PIN.
        if len(fields) < 2 or fields[0] != PUK:
            STATE['puk_tries'] = max(0, STATE['puk_tries'] - 1)
            return '\r\n+CME ERROR: 16\r\n'
        STATE.update(locked=False, pin_tries=PIN_TRIES, puk_tries=PUK_TRIES)
        return '\r\nOK\r\n'
    if fields[0] != PIN:
        STATE['pin_tries'] -= 1
        return '\r\n+CME ERROR: 16\r\n'
    STATE.update(locked=False, pin_tries=PIN_TRIES)
    return '\r\nOK\r\n'


def tries_answer(command):
    '''+CPINR and the VERIFY/UNBLOCK status words of +CSIM: how many tries each code has left.'''
    tries = {'SIM PIN': STATE['pin_tries'], 'SIM PUK': STATE['puk_tries'], 'SIM PIN2': PIN_TRIES,
             'SIM PUK2': PUK_TRIES}
    if command.upper().startswith('AT+CPINR'):
        wanted = command.split('=', 1)[1].strip('"') if '=' in command else None
        lines = ['+CPINR: "%s",%d,%d' % (name, left, PUK_TRIES if 'PUK' in name else PIN_TRIES)
                 for name, left in tries.items() if wanted in (None, name)]
        return reply(*lines) if lines else '\r\n+CME ERROR: 4\r\n'
    apdu = command.split('"')[1].upper() if '"' in command else ''
    codes = {'0020000100': 'SIM PIN', '0020008100': 'SIM PIN2', '002C000100': 'SIM PUK', '002C008100': 'SIM PUK2'}
    if apdu not in codes:
        return '\r\n+CME ERROR: 4\r\n'
    return reply('+CSIM: 4,"63C%X"' % min(tries[codes[apdu]], 15))


def answer(command):
    upper = command.upper()
    if upper.startswith('AT+CPIN='):
        return unlock(command)
    if upper == 'AT+CPIN?':
        return reply('+CPIN: ' + card_state())
    if upper.startswith(('AT+CPINR', 'AT+CSIM=')):
        return tries_answer(command)
    if STATE['locked'] and upper.startswith(CARD_READS):
        return '\r\n+CME ERROR: 11\r\n'
    if upper.startswith('AT+CPMS="'):
        names = [name.strip().strip('"') for name in upper[len('AT+CPMS='):].split(',')]
        if any(name not in STORES for name in names if name):
            return '\r\n+CMS ERROR: 302\r\n'
        for i, name in enumerate(names[:3]):
            if name:
                MEMORIES[i] = name
        return reply(memories_answer())
    if upper == 'AT+CPMS?':
        return reply('+CPMS: ' + ','.join('"%s",%d,%d' % (m, len(STORES[m]), SIZES[m]) for m in MEMORIES))
    store = STORES[MEMORIES[0]]
    if upper.startswith('AT+CMGL='):
        return reply(*['+CMGL: %d,%d,,%d\r\n%s' % (index, state, length, pdu)
                       for index, (state, pdu, length, _, _) in sorted(store.items())])
    if upper.startswith('AT+CMGR='):
        held = store.get(int(upper[len('AT+CMGR='):] or 0))
        if held is None:
            return '\r\n+CMS ERROR: 321\r\n'
        return reply('+CMGR: %d,,%d\r\n%s' % (held[0], held[2], held[1]))
    if upper.startswith('AT+CMGD='):
        index = int(upper[len('AT+CMGD='):].split(',')[0] or 0)
        if STATE['cmgd'] == 'refuse':
            print('kept %s %d' % (MEMORIES[0], index), flush=True)
            return '\r\n+CMS ERROR: 500\r\n'
        held = store.pop(index, None)
        print('erased %s %d %s' % (MEMORIES[0], index, '%s %s' % held[3:5] if held else '(empty)'), flush=True)
        return '\r\nOK\r\n'
    if upper == 'AT+CREG?':
        return reply('+CREG: 2,%d' % (1 if STATE['registered'] else 0))
    if upper == 'AT+CGREG?':
        return reply('+CGREG: 2,%d' % (1 if STATE['registered'] else 0))
    if upper.startswith('AT+COPS=3,'):
        # The format of the operator's name from now on: 2 its code, 0 its long name.
        STATE['cops_format'] = upper[len('AT+COPS=3,')]
        if not upper.endswith('+COPS?'):
            return '\r\nOK\r\n'
        upper = 'AT+COPS?'
    if upper == 'AT+COPS?':
        if not STATE['registered']:
            return reply('+COPS: 0')
        return reply('+COPS: 0,2,"26201",2' if STATE.get('cops_format') == '2' else '+COPS: 0,0,"QEL Net",2')
    if upper == 'AT+CGDCONT?':
        return reply(*['+CGDCONT: %d,"IP","%s","0.0.0.0",0,0' % (cid, apn) for cid, apn in sorted(CONTEXTS.items())])
    if upper.startswith('AT+CGDCONT=') and not upper.endswith('?'):
        fields = command.split('=', 1)[1].split(',')
        apn = fields[2].strip('"') if len(fields) > 2 else ''
        CONTEXTS[int(fields[0])] = apn
        return '\r\nOK\r\n'
    if upper.startswith('ATD*99'):
        # The port carries the call from now on; PPP would start here.
        STATE['data'] = upper
        return '\r\nCONNECT 7200000\r\n'
    if upper.startswith('AT+CNMI='):
        return '\r\nOK\r\n'
    if upper.startswith('AT+CUSD=1,"'):
        # The daemon sends the code in its character set's hexadecimal form, and reads the reply so.
        text = bytes.fromhex(command.split('"')[1]).decode('ascii', 'replace')
        if STATE['menu']:
            STATE['menu'] = False
            reply_text = MENU[2].get(text, 'Unknown choice')
            return '\r\nOK\r\n\r\n+CUSD: 0,"%s",15\r\n' % reply_text.encode('ascii').hex().upper()
        if text == MENU[0]:
            STATE['menu'] = True
            return '\r\nOK\r\n\r\n+CUSD: 1,"%s",15\r\n' % MENU[1].encode('ascii').hex().upper()
        found = USSD.get(text)
        late = '\r\n+CUSD: 0,"%s",15\r\n' % found.encode('ascii').hex().upper() if found else ''
        return '\r\nOK\r\n' + late
    if upper == 'AT+CUSD=2':
        STATE['menu'] = False
    text = ANSWERS.get(upper)
    if text is None:
        return '\r\nERROR\r\n'
    return ('\r\n%s\r\n' % text if text else '') + '\r\nOK\r\n'


def took_pdu(command, pdu):
    '''The answer to a message given after the "> " prompt of +CMGS (sent) or +CMGW (written).'''
    pdu = pdu.strip().upper()
    number, text = submitted(pdu)
    if command.upper().startswith('AT+CMGS='):
        if STATE['cmgs'] == 'refuse':
            print('refused %s %s' % (number, text), flush=True)
            return '\r\n+CMS ERROR: 500\r\n'
        if STATE['cmgs'] == 'silent':
            print('unanswered %s %s' % (number, text), flush=True)
            return ''
        if STATE['cmgs'] == 'hold':
            HELD_SENDS.append((number, text))
            print('holding %s %s' % (number, text), flush=True)
            return None
        STATE['message_ref'] = (STATE['message_ref'] + 1) % 256
        print('submitted %s %s' % (number, text), flush=True)
        return reply('+CMGS: %d' % STATE['message_ref'])
    fields = command.split('=', 1)[1].split(',')
    state = int(fields[1]) if len(fields) > 1 else 2
    store = STORES[MEMORIES[1]]
    index = 1
    while index in store:
        index += 1
    store[index] = (state, pdu, int(fields[0]), number, text)
    return reply('+CMGW: %d' % index)


def unsolicited(line):
    with LOCK:
        for connection in list(CONNECTIONS):
            try:
                connection.sendall(('\r\n%s\r\n' % line).encode('ascii'))
            except OSError:
                CONNECTIONS.remove(connection)
    print('sent ' + line, flush=True)


def network():
    '''What the network does, as the test tells it on standard input.'''
    for line in sys.stdin:
        words = line.split()
        if words[:1] == ['sms-in'] and len(words) >= 4 and words[1] in STORES:
            with LOCK:
                index = hold(words[1], 0, words[2], ' '.join(words[3:]), '24/03/02,09:30:00')
            unsolicited('+CMTI: "%s",%d' % (words[1], index))
        elif words[:1] in (['sms'], ['sms-sim']) and len(words) >= 3:
            store = 'SM' if words[0] == 'sms-sim' else MEMORIES[2]
            with LOCK:
                index = hold(store, 0, words[1], ' '.join(words[2:]), '24/03/02,09:15:00',
                             2 if words[0] == 'sms-sim' else None)
            unsolicited('+CMTI: "%s",%d' % (store, index))
        elif words[:1] in (['register'], ['unregister']):
            STATE['registered'] = words[0] == 'register'
            state = 1 if STATE['registered'] else 0
            unsolicited('+CREG: %d' % state)
            unsolicited('+CGREG: %d' % state)
        elif words[:1] == ['ussd'] and len(words) >= 2:
            STATE['menu'] = False
            text = ' '.join(words[2:])
            unsolicited('+CUSD: %s' % words[1] + (',"%s",15' % text.encode('ascii').hex().upper() if text else ''))
        elif words[:1] in (['cmgs'], ['cmgd']) and len(words) == 2:
            STATE[words[0]] = words[1]
            # Said once taken, so that a test sends only after it holds (this thread gets its
            # turn late on a busy machine).
            print(words[0] + ' ' + words[1], flush=True)
        elif words[:1] == ['release'] and len(words) == 2:
            # The modem answers the oldest send it holds: sent ("ok") or refused.
            with LOCK:
                if HELD_SENDS:
                    number, text = HELD_SENDS.pop(0)
                    connection = HELD_ON.pop(0)
                    if words[1] == 'ok':
                        STATE['message_ref'] = (STATE['message_ref'] + 1) % 256
                        answered = reply('+CMGS: %d' % STATE['message_ref'])
                        print('submitted %s %s' % (number, text), flush=True)
                    else:
                        answered = '\r\n+CMS ERROR: 500\r\n'
                        print('refused %s %s' % (number, text), flush=True)
                    try:
                        connection.sendall(answered.encode('ascii'))
                    except OSError:
                        pass
            print('released ' + words[1], flush=True)
        elif words[:1] == ['dump']:
            with LOCK:
                for name in ('SM', 'ME'):
                    for index, (_, _, _, number, text) in sorted(STORES[name].items()):
                        print('held %s %d %s %s' % (name, index, number, text), flush=True)
            print('dump done', flush=True)


def serve(connection):
    with LOCK:
        CONNECTIONS.append(connection)
    pending = b''
    prompted = None
    while True:
        data = connection.recv(1024)
        if not data:
            return
        pending += data
        while True:
            if prompted is not None:
                # The message follows the prompt, ended by Ctrl-Z.
                if b'\x1a' not in pending:
                    break
                pdu, pending = pending.split(b'\x1a', 1)
                print('pdu ' + pdu.decode('ascii', 'replace').strip(), flush=True)
                with LOCK:
                    answered = took_pdu(prompted, pdu.decode('ascii', 'replace'))
                    if answered is None:
                        HELD_ON.append(connection)
                    else:
                        connection.sendall(answered.encode('ascii'))
                prompted = None
                continue
            if b'\r' not in pending:
                break
            line, pending = pending.split(b'\r', 1)
            command = line.strip().decode('ascii', 'replace')
            if not command:
                continue
            print(command, flush=True)
            if STATE['data'] and command in ('+++', 'ATH', 'ATH0'):
                # The call ends at the daemon's hang-up.
                STATE['data'] = None
            if command.upper().startswith(('AT+CMGS=', 'AT+CMGW=')):
                prompted = command
                with LOCK:
                    connection.sendall(b'\r\n> ')
                continue
            with LOCK:
                connection.sendall(answer(command).encode('ascii'))


def main():
    options = sys.argv[2:]
    STATE['locked'] = 'locked' in options
    if 'refuse-delete' in options:
        STATE['cmgd'] = 'refuse'
    hold('SM', 0, '+15550001', 'Held on the SIM', '24/03/01,10:20:30')
    if 'held-me' in options:
        for number, text, stamp in HELD_ME:
            hold('ME', 1, number, text, stamp)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if os.path.exists(sys.argv[1]):
        os.unlink(sys.argv[1])
    server.bind(sys.argv[1])
    server.listen(4)
    threading.Thread(target=network, daemon=True).start()
    print('listening', flush=True)
    while True:
        connection, _ = server.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == '__main__':
    main()
