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
