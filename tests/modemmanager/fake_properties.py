'''What the fakes' templates share. dbusmock loads each template from its file; they find this
module beside them.
'''

import dbus


def update(obj, iface, props):
    '''Sets properties and tells the change on the bus's property interface, as the real services
    do (dbusmock's own UpdateProperties cannot send dictionaries or structures).'''
    changed = dbus.Dictionary({}, signature='sv')
    for name, value in props.items():
        obj.props.setdefault(iface, {})[str(name)] = value
        changed[str(name)] = value
    obj.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{sv}as',
                   [iface, changed, dbus.Array([], signature='s')])


# Calls the fakes refuse as the daemon does when polkit does not let the caller do them:
# (interface, method) pairs, on every object that has the method, made now or later. Here, so
# that a template's own methods (those that answer later) are refused as dbusmock's are.
REFUSED = set()
UNAUTHORIZED = 'org.freedesktop.ModemManager1.Error.Core.Unauthorized'


def refusal(iface, name):
    '''The error a refused call answers, None for a call that is served.'''
    if (str(iface), str(name)) not in REFUSED:
        return None
    return dbus.exceptions.DBusException('Not authorized to ' + str(name), name=UNAUTHORIZED)
