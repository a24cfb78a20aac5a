'''An AT-command modem of our own for the real ModemManager daemon: it listens on a Unix socket
(the name given, in the current folder), which the daemon opens as the port of a virtual modem
(its Test interface's SetProfile), and answers what the generic plugin asks: identity, the card
(+CPIN, +CIMI and its files through +CRSM: ICCID, provider name, emergency numbers), the signal
and the registration, a SIM store in text mode holding one message (+CPMS, +CMGL), and USSD (+CUSD: "*101#" gets its reply, "*111#" none: the network stays
silent until the session is ended). Anything else is answered ERROR, as a modem without that feature does.
With "locked" after the socket's name the card asks for its PIN (1234) and tells nothing of itself
until it has it. Every command is logged on standard output.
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
# Messages: text mode, one store ("SM") holding one message from before the start.
ANSWERS.update({
    'AT+CMGF=?': '+CMGF: (1)', 'AT+CMGF=1': '', 'AT+CSCA?': '+CSCA: "+491720000000",145',
    'AT+CPMS=?': '+CPMS: ("SM"),("SM"),("SM")', 'AT+CPMS?': '+CPMS: "SM",1,30,"SM",1,30,"SM",1,30',
    'AT+CNMI=?': '+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)', 'AT+CSDH=1': '',
    'AT+CMGL="ALL"': '+CMGL: 1,"REC UNREAD","+15550001",,"24/03/01,10:20:30+04"\r\nHeld on the SIM',
    'AT+CMGL=4': '+CMGL: 1,"REC UNREAD","+15550001",,"24/03/01,10:20:30+04"\r\nHeld on the SIM',
})
# USSD codes the network answers (the rest it leaves unanswered).
USSD = {'*101#': 'Data left: 1.2 GB'}


PIN = '1234'
STATE = {'locked': False}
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
        return '\r\n+CPMS: 1,30,1,30,1,30\r\n\r\nOK\r\n'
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


def serve(connection):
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
            connection.sendall(answer(command).encode('ascii'))


def main():
    STATE['locked'] = sys.argv[2:3] == ['locked']
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if os.path.exists(sys.argv[1]):
        os.unlink(sys.argv[1])
    server.bind(sys.argv[1])
    server.listen(4)
    print('listening', flush=True)
    while True:
        connection, _ = server.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == '__main__':
    main()
