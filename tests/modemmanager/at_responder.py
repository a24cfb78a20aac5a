'''An AT-command modem of our own for the real ModemManager daemon: it listens on a Unix socket
(the name given, in the current folder), which the daemon opens as the port of a virtual modem
(its Test interface's SetProfile), and answers what the generic plugin asks: identity, the card
(+CPIN, +CIMI and its files through +CRSM: ICCID, provider name, emergency numbers), the signal
and the registration, a SIM store in PDU mode holding one message (+CPMS, +CMGL, +CMGR), USSD
(+CUSD: "*101#" gets its reply, "*111#" none: the network stays silent until the session is
ended) and a packet data call (+CGDCONT, then D*99...# answered CONNECT; the data stays silent, as
no PPP peer runs here). Anything else is answered ERROR, as a modem without that feature does.
With "locked" after the socket's name the card asks for its PIN (1234) and tells nothing of itself
until it has it. Every command is logged on standard output, and each unsolicited line sent too
(prefixed "sent "). A line on standard input is the network's doing:
  sms <number> <text...>   a message arrives: stored on the SIM, announced with +CMTI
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


def deliver_pdu(number, text, stamp):
    '''An SMS-DELIVER as the card stores it (the centre first), and the length of its TPDU.
    stamp: "yy/MM/dd,hh:mm:ss" in the network's own time.'''
    centre = '91' + swapped('491720000000')
    digits = number.lstrip('+')
    sender = '%02X91%s' % (len(digits), swapped(digits))
    when = ''.join(swapped(part) for part in stamp.replace(',', '/').replace(':', '/').split('/')) + '00'
    tpdu = '04' + sender + '0000' + when + '%02X' % len(text) + septets(text)
    return '%02X%s' % (len(centre) // 2, centre) + tpdu, len(tpdu) // 2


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
    'AT+CREG=1': '', 'AT+CREG=2': '', 'AT+CGREG=1': '', 'AT+CGREG=2': '',
    'AT+CREG?': '+CREG: 2,1', 'AT+CGREG?': '+CGREG: 2,1',
    'AT+COPS=3,2;+COPS?': '+COPS: 0,2,"26201",2', 'AT+COPS=3,0;+COPS?': '+COPS: 0,0,"QEL Net",2',
    'AT+COPS=0': '', 'AT+COPS?': '+COPS: 0,0,"QEL Net",2',
    'AT+CSCS=?': '+CSCS: ("IRA","GSM")', 'AT+CSCS?': '+CSCS: "GSM"', 'AT+CSCS="GSM"': '', 'AT+CSCS="IRA"': '',
    'AT+CUSD=?': '+CUSD: (0-2)', 'AT+CUSD=1': '', 'AT+CUSD=0': '', 'AT+CUSD=2': '',
}
# Messages: PDU mode, one store ("SM") holding one message from before the start; arrivals are
# stored after it.
ANSWERS.update({
    'AT+CMGF=?': '+CMGF: (0)', 'AT+CMGF=0': '', 'AT+CSCA?': '+CSCA: "+491720000000",145',
    'AT+CPMS=?': '+CPMS: ("SM"),("SM"),("SM")',
    'AT+CNMI=?': '+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)', 'AT+CSDH=1': '',
})
SIM_SIZE = 30
STORE = {1: ('+15550001', 'Held on the SIM', '24/03/01,10:20:30', 0)}
# Packet data: the contexts the modem holds, and whether a call is up.
ANSWERS.update({
    'AT+CGDCONT=?': '+CGDCONT: (1-4),"IP",,,(0-2),(0-4)',
    'AT+CGATT?': '+CGATT: 1', 'AT+CGACT?': '+CGACT: 1,0',
})
CONTEXTS = {}
# USSD codes the network answers (the rest it leaves unanswered).
USSD = {'*101#': 'Data left: 1.2 GB'}


PIN = '1234'
STATE = {'locked': False, 'data': None}
CONNECTIONS = []
LOCK = threading.Lock()
# What a locked card refuses to tell.
CARD_READS = ('AT+CIMI', 'AT+CRSM')


def answer(command):
    upper = command.upper()
    if upper.startswith('AT+CPIN='):
        if not STATE['locked']:
            return '\r\n+CME ERROR: 3\r\n'
        if upper[len('AT+CPIN='):].strip('"') != PIN:
            return '\r\n+CME ERROR: 16\r\n'
        STATE['locked'] = False
        return '\r\nOK\r\n'
    if STATE['locked']:
        if upper == 'AT+CPIN?':
            return '\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n'
        if upper.startswith(CARD_READS):
            return '\r\n+CME ERROR: 11\r\n'
    if upper.startswith('AT+CPMS="'):
        used = len(STORE)
        return '\r\n+CPMS: %d,%d,%d,%d,%d,%d\r\n\r\nOK\r\n' % ((used, SIM_SIZE) * 3)
    if upper == 'AT+CPMS?':
        return '\r\n+CPMS: "SM",%d,%d,"SM",%d,%d,"SM",%d,%d\r\n\r\nOK\r\n' % ((len(STORE), SIM_SIZE) * 3)
    if upper.startswith('AT+CMGL='):
        lines = []
        for index, (number, text, stamp, stat) in sorted(STORE.items()):
            pdu, length = deliver_pdu(number, text, stamp)
            lines.append('+CMGL: %d,%d,,%d\r\n%s' % (index, stat, length, pdu))
        return ''.join('\r\n%s' % line for line in lines) + '\r\n\r\nOK\r\n'
    if upper.startswith('AT+CMGR='):
        held = STORE.get(int(upper[len('AT+CMGR='):] or 0))
        if held is None:
            return '\r\n+CMS ERROR: 321\r\n'
        number, text, stamp, stat = held
        pdu, length = deliver_pdu(number, text, stamp)
        return '\r\n+CMGR: %d,,%d\r\n%s\r\n\r\nOK\r\n' % (stat, length, pdu)
    if upper.startswith('AT+CMGD='):
        STORE.pop(int(upper[len('AT+CMGD='):].split(',')[0] or 0), None)
        return '\r\nOK\r\n'
    if upper == 'AT+CGDCONT?':
        return ''.join('\r\n+CGDCONT: %d,"IP","%s","0.0.0.0",0,0' % (cid, apn) for cid, apn in sorted(CONTEXTS.items())) + \
            '\r\n\r\nOK\r\n'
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
        code = bytes.fromhex(command.split('"')[1]).decode('ascii', 'replace')
        reply = USSD.get(code)
        late = '\r\n+CUSD: 0,"%s",15\r\n' % reply.encode('ascii').hex().upper() if reply else ''
        return '\r\nOK\r\n' + late
    text = ANSWERS.get(upper)
    if text is None:
        return '\r\nERROR\r\n'
    return ('\r\n%s\r\n' % text if text else '') + '\r\nOK\r\n'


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
        if words[:1] == ['sms'] and len(words) >= 3:
            index = max(STORE, default=0) + 1
            STORE[index] = (words[1], ' '.join(words[2:]), '24/03/02,09:15:00', 0)
            unsolicited('+CMTI: "SM",%d' % index)


def serve(connection):
    with LOCK:
        CONNECTIONS.append(connection)
    pending = b''
    while True:
        data = connection.recv(1024)
        if not data:
            return
        pending += data
        while b'\r' in pending:
            line, pending = pending.split(b'\r', 1)
            command = line.strip().decode('ascii', 'replace')
            if not command:
                continue
            print(command, flush=True)
            if STATE['data'] and command in ('+++', 'ATH', 'ATH0'):
                # The call ends at the daemon's hang-up.
                STATE['data'] = None
            with LOCK:
                connection.sendall(answer(command).encode('ascii'))


def main():
    STATE['locked'] = sys.argv[2:3] == ['locked']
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
