'''NetworkManager mock for Velmora's tests: python-dbusmock's stock "networkmanager" template with
what the Wi-Fi service needs and the stock one lacks.

Load it instead of the stock template (it loads the stock one itself, so Reset() keeps both):

    /usr/bin/python3 -m dbusmock --system -t tests/tools/nm_mock_template.py

Added to the stock template:
- Device.Wireless: ActiveAccessPoint, LastScan, and a RequestScan that completes after a delay
  (LastScan changes, queued access points appear), never completes, or is refused (SetScan).
- Access points with any Flags, WpaFlags and RsnFlags (AddAccessPointWithFlags), also ones that
  appear only with the next finished scan (AddAccessPointAfterScan).
- Saved profiles of any key management, with their secrets kept out of GetSettings
  (AddWiFiProfile); AddAndActivateConnection keeps the settings it is given and accepts "/" as
  the access point.
- Activation that goes through ACTIVATING to ACTIVATED, or fails, or never ends, per access point
  (SetActivationOutcome), with the device's State, ActiveConnection and ActiveAccessPoint
  following; a new activation on a device first deactivates the old one. The manager's State and
  Connectivity follow too: what the access point reaches (SetReach; the internet unless told),
  disconnected when nothing is active.
- GetPermissions from a table (SetPermission), every permission "yes" at the start.
- A daemon that stops answering for a while (Freeze) or on one method (StallOn).
- Hooks: a command run when a connection has been activated (before ACTIVATED is announced) or
  deactivated (SetHook), with the profile's name as its last argument.
'''

import subprocess
import time
import uuid

import dbus
import dbusmock
from dbusmock import MOCK_IFACE
from gi.repository import GLib

from dbusmock.templates import networkmanager as stock
# The stock template's mock methods and names; load() below replaces the stock load().
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 pylint: disable=wildcard-import,unused-wildcard-import
from dbusmock.templates.networkmanager import (ACCESS_POINT_IFACE, ACTIVE_CONNECTION_IFACE, CSETTINGS_IFACE,
                                               DEVICE_IFACE, MANAGER_IFACE, MANAGER_OBJ, SETTINGS_IFACE,
                                               SETTINGS_OBJ, WIRELESS_DEVICE_IFACE, DeviceState,
                                               NMActiveConnectionState, NMConnectivityState, NMState)

PERMISSIONS = [
    'org.freedesktop.NetworkManager.checkpoint-rollback',
    'org.freedesktop.NetworkManager.enable-disable-connectivity-check',
    'org.freedesktop.NetworkManager.enable-disable-network',
    'org.freedesktop.NetworkManager.enable-disable-statistics',
    'org.freedesktop.NetworkManager.enable-disable-wifi',
    'org.freedesktop.NetworkManager.enable-disable-wimax',
    'org.freedesktop.NetworkManager.enable-disable-wwan',
    'org.freedesktop.NetworkManager.network-control',
    'org.freedesktop.NetworkManager.reload',
    'org.freedesktop.NetworkManager.settings.modify.global-dns',
    'org.freedesktop.NetworkManager.settings.modify.hostname',
    'org.freedesktop.NetworkManager.settings.modify.own',
    'org.freedesktop.NetworkManager.settings.modify.system',
    'org.freedesktop.NetworkManager.sleep-wake',
    'org.freedesktop.NetworkManager.wifi.scan',
    'org.freedesktop.NetworkManager.wifi.share.open',
    'org.freedesktop.NetworkManager.wifi.share.protected',
]

# Keys that NetworkManager never hands out with GetSettings.
SECRET_KEYS = {'psk', 'wep-key0', 'wep-key1', 'wep-key2', 'wep-key3', 'leap-password', 'password',
               'secrets'}

NOT_FOUND = 'org.freedesktop.NetworkManager.Settings.Connection.NotFound'  # pylint: disable=invalid-name


def _now_ms():
    return int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000)


class _State:  # pylint: disable=too-few-public-methods
    '''What the mock remembers beyond the objects; made anew on every Reset().'''

    def __init__(self):
        self.permissions = {name: 'yes' for name in PERMISSIONS}
        self.scan_mode = 'complete'
        self.scan_delay_ms = 20
        self.activation_delay_ms = 20
        self.outcomes = {}  # access point path -> 'activated' | 'failed' | 'never'
        self.after_scan = {}  # device path -> [access point arguments]
        self.stalls = {}  # method name -> seconds
        self.hooks = {}  # event -> argv
        self.profile_count = 0
        self.reach = {}  # access point path -> NMState while connected through it
        self.activation_count = 0


STATE = _State()


def _stall(method):
    seconds = STATE.stalls.get(method)
    if seconds:
        time.sleep(seconds)


def _run_hook(event, profile_id):
    argv = STATE.hooks.get(event)
    if argv:
        subprocess.run(list(argv) + [str(profile_id)], check=False, timeout=60)


def _set(path, iface, name, value):
    '''Sets a property and announces it (PropertiesChanged), keeping its D-Bus type.'''
    dbusmock.get_object(path).Set(iface, name, value)


def _get(path, iface, name):
    return dbusmock.get_object(path).Get(iface, name)


# ---- access points and scanning -----------------------------------------------------------

def _add_access_point(dev_path, ap_name, ssid, hw_address, frequency, strength, flags, wpa_flags, rsn_flags):
    dev = dbusmock.get_object(dev_path)
    ap_path = '/org/freedesktop/NetworkManager/AccessPoint/' + ap_name
    if ap_path in dev.access_points:
        raise dbus.exceptions.DBusException(f'access point {ap_name} exists', name=MANAGER_IFACE + '.AlreadyExists')
    dev.AddObject(ap_path, ACCESS_POINT_IFACE,
                  {'Ssid': dbus.ByteArray(ssid.encode('UTF-8') if isinstance(ssid, str) else bytes(ssid)),
                   'HwAddress': dbus.String(hw_address),
                   'Flags': dbus.UInt32(flags),
                   'WpaFlags': dbus.UInt32(wpa_flags),
                   'RsnFlags': dbus.UInt32(rsn_flags),
                   'Frequency': dbus.UInt32(frequency),
                   'MaxBitrate': dbus.UInt32(54000),
                   'Mode': dbus.UInt32(2),
                   'Strength': dbus.Byte(strength),
                   'LastSeen': dbus.Int32(_now_ms() // 1000)},
                  [])
    dev.object_manager_emit_added(ap_path)
    dev.access_points.append(ap_path)
    _set(dev_path, WIRELESS_DEVICE_IFACE, 'AccessPoints', dbus.Array(dev.access_points, signature='o'))
    dev.EmitSignal(WIRELESS_DEVICE_IFACE, 'AccessPointAdded', 'o', [dbus.ObjectPath(ap_path)])
    return ap_path


def _current(token):
    '''False for a timer of a mock that Reset() has replaced since.'''
    return token is getattr(dbusmock, 'velmora_generation', None)


def _finish_scan(token, dev_path):
    if not _current(token):
        return False
    for args in STATE.after_scan.pop(dev_path, []):
        _add_access_point(dev_path, *args)
    _set(dev_path, WIRELESS_DEVICE_IFACE, 'LastScan', dbus.Int64(_now_ms()))
    return False


def _request_scan(dev, _options):
    _stall('RequestScan')
    if STATE.scan_mode == 'refuse':
        raise dbus.exceptions.DBusException('Scanning not allowed immediately following previous scan',
                                            name=DEVICE_IFACE + '.NotAllowed')
    if STATE.scan_mode == 'complete':
        GLib.timeout_add(STATE.scan_delay_ms, _finish_scan, dbusmock.velmora_generation, dev.path)


@dbus.service.method(MOCK_IFACE, in_signature='ssi', out_signature='s')
def AddWiFiDevice(self, device_name, iface_name, state):
    '''The stock Wi-Fi device with ActiveAccessPoint, LastScan and a RequestScan that scans.'''
    path = stock.AddWiFiDevice(self, device_name, iface_name, state)
    dev = dbusmock.get_object(path)
    dev.AddProperties(WIRELESS_DEVICE_IFACE, {'ActiveAccessPoint': dbus.ObjectPath('/'),
                                              'LastScan': dbus.Int64(_now_ms() - 60000)})
    dev.AddMethod(WIRELESS_DEVICE_IFACE, 'RequestScan', 'a{sv}', '', _request_scan)
    return path


@dbus.service.method(MOCK_IFACE, in_signature='ssssuyuuu', out_signature='s')
def AddAccessPointWithFlags(_self, dev_path, ap_name, ssid, hw_address, frequency, strength,
                            flags, wpa_flags, rsn_flags):
    '''An access point with the given security flags (Flags 1 = privacy). Returns its path.'''
    return _add_access_point(dev_path, ap_name, ssid, hw_address, frequency, strength, flags, wpa_flags,
                             rsn_flags)


@dbus.service.method(MOCK_IFACE, in_signature='ssssuyuuu', out_signature='s')
def AddAccessPointAfterScan(_self, dev_path, ap_name, ssid, hw_address, frequency, strength,
                            flags, wpa_flags, rsn_flags):
    '''As AddAccessPointWithFlags, but the access point appears when the next scan finishes.'''
    STATE.after_scan.setdefault(dev_path, []).append(
        (ap_name, ssid, hw_address, frequency, strength, flags, wpa_flags, rsn_flags))
    return '/org/freedesktop/NetworkManager/AccessPoint/' + ap_name


@dbus.service.method(MOCK_IFACE, in_signature='si', out_signature='')
def SetScan(_self, mode, delay_ms):
    '''RequestScan: "complete" after delay_ms, "never" completes, or "refuse" with an error.'''
    if mode not in ('complete', 'never', 'refuse'):
        raise dbus.exceptions.DBusException('unknown scan mode ' + mode, name=MOCK_IFACE + '.Invalid')
    STATE.scan_mode = mode
    STATE.scan_delay_ms = max(0, delay_ms)


# ---- profiles -----------------------------------------------------------------------------

def _get_settings(conn):
    return {name: {k: v for k, v in setting.items() if k not in SECRET_KEYS}
            for name, setting in conn.settings.items()}


def _delete_profile(conn):
    _stall('Delete')
    manager = dbusmock.get_object(MANAGER_OBJ)
    for ac in list(manager.Get(MANAGER_IFACE, 'ActiveConnections')):
        if _get(ac, ACTIVE_CONNECTION_IFACE, 'Connection') == conn.connection_path:
            _deactivate(ac)
    stock.ConnectionDelete(conn)


def _add_profile(settings_obj, settings):
    '''A saved profile (Settings.Connection) holding `settings` as given.'''
    settings = dbus.Dictionary({str(k): dbus.Dictionary(v, signature='sv') for k, v in settings.items()},
                               signature='sa{sv}')
    connection = settings.setdefault('connection', dbus.Dictionary({}, signature='sv'))
    connection.setdefault('uuid', str(uuid.uuid4()))
    connection.setdefault('type', '802-11-wireless')
    wireless = settings.get('802-11-wireless', {})
    if 'id' not in connection:
        connection['id'] = bytes(wireless.get('ssid', b'')).decode('UTF-8', 'replace') or 'Wi-Fi'
    main_connections = list(settings_obj.Get(SETTINGS_IFACE, 'Connections'))
    while True:
        path = f'{SETTINGS_OBJ}/{STATE.profile_count}'
        STATE.profile_count += 1
        if path not in main_connections:
            break
    settings_obj.AddObject(path, CSETTINGS_IFACE, {'Unsaved': False, 'Flags': dbus.UInt32(0),
                                                   'Filename': ''},
                           [('Delete', '', '', _delete_profile),
                            ('GetSettings', '', 'a{sa{sv}}', _get_settings),
                            ('GetSecrets', 's', 'a{sa{sv}}', stock.ConnectionGetSecrets),
                            ('Update', 'a{sa{sv}}', '', stock.ConnectionUpdate)])
    settings_obj.object_manager_emit_added(path)
    conn = dbusmock.get_object(path)
    conn.settings = settings
    conn.connection_path = path
    main_connections.append(dbus.ObjectPath(path))
    settings_obj.Set(SETTINGS_IFACE, 'Connections', dbus.Array(main_connections, signature='o'))
    settings_obj.EmitSignal(SETTINGS_IFACE, 'NewConnection', 'o', [dbus.ObjectPath(path)])
    return path


@dbus.service.method(MOCK_IFACE, in_signature='sssb', out_signature='s')
def AddWiFiProfile(_self, profile_id, ssid, key_mgmt, with_secret):
    '''A saved Wi-Fi profile named `profile_id` for `ssid` ("" key_mgmt: open; "wpa-psk", "sae",
    "wpa-eap", "none" for WEP ...); with_secret stores a secret that GetSettings leaves out.
    Returns its path.'''
    settings = {'connection': {'id': profile_id, 'type': '802-11-wireless', 'uuid': str(uuid.uuid4()),
                               'timestamp': dbus.UInt64(int(time.time()))},
                '802-11-wireless': {'ssid': dbus.ByteArray(ssid.encode('UTF-8')), 'mode': 'infrastructure'}}
    if key_mgmt:
        settings['802-11-wireless-security'] = {'key-mgmt': key_mgmt}
        if with_secret:
            key = 'wep-key0' if key_mgmt == 'none' else 'psk'
            settings['802-11-wireless-security'][key] = 'mock-secret-' + profile_id
    return _add_profile(dbusmock.get_object(SETTINGS_OBJ), settings)


def _settings_add_connection(settings_obj, settings):
    return dbus.ObjectPath(_add_profile(settings_obj, settings))


# ---- activation ---------------------------------------------------------------------------

def _set_device_state(dev_path, new_state, reason=0):
    dev = dbusmock.get_object(dev_path)
    old = dev.Get(DEVICE_IFACE, 'State')
    _set(dev_path, DEVICE_IFACE, 'State', dbus.UInt32(new_state))
    _set(dev_path, DEVICE_IFACE, 'StateReason',
         dbus.Struct((dbus.UInt32(new_state), dbus.UInt32(reason)), signature='uu'))
    dev.EmitSignal(DEVICE_IFACE, 'StateChanged', 'uuu', [dbus.UInt32(new_state), old, dbus.UInt32(reason)])


def _set_active_state(ac_path, state, reason=0):
    _set(ac_path, ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(state))
    dbusmock.get_object(ac_path).EmitSignal(ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu', [dbus.UInt32(state), dbus.UInt32(reason)])


_CONNECTIVITY = {NMState.NM_STATE_CONNECTED_GLOBAL: NMConnectivityState.NM_CONNECTIVITY_FULL,
                 NMState.NM_STATE_CONNECTED_SITE: NMConnectivityState.NM_CONNECTIVITY_LIMITED,
                 NMState.NM_STATE_CONNECTED_LOCAL: NMConnectivityState.NM_CONNECTIVITY_NONE,
                 NMState.NM_STATE_DISCONNECTED: NMConnectivityState.NM_CONNECTIVITY_NONE}


def _set_global_state(state):
    '''The manager's State and Connectivity, as a network-state monitor reads them.'''
    manager = dbusmock.get_object(MANAGER_OBJ)
    if manager.Get(MANAGER_IFACE, 'State') != state:
        _set(MANAGER_OBJ, MANAGER_IFACE, 'State', dbus.UInt32(state))
        manager.EmitSignal(MANAGER_IFACE, 'StateChanged', 'u', [dbus.UInt32(state)])
    _set(MANAGER_OBJ, MANAGER_IFACE, 'Connectivity', dbus.UInt32(_CONNECTIVITY[state]))


def _deactivate(ac_path, reason=0):
    '''Takes an active connection down and away, with its device.'''
    if ac_path not in dbusmock.get_objects():
        return
    manager = dbusmock.get_object(MANAGER_OBJ)
    was_up = _get(ac_path, ACTIVE_CONNECTION_IFACE, 'State') == NMActiveConnectionState.NM_ACTIVE_CONNECTION_STATE_ACTIVATED
    profile_id = _get(ac_path, ACTIVE_CONNECTION_IFACE, 'Id')
    _set_active_state(ac_path, NMActiveConnectionState.NM_ACTIVE_CONNECTION_STATE_DEACTIVATED, reason)
    for dev_path in _get(ac_path, ACTIVE_CONNECTION_IFACE, 'Devices'):
        dev = dbusmock.get_object(dev_path)
        if dev.Get(DEVICE_IFACE, 'ActiveConnection') == ac_path:
            _set(dev_path, DEVICE_IFACE, 'ActiveConnection', dbus.ObjectPath('/'))
            _set(dev_path, WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath('/'))
            _set_device_state(dev_path, DeviceState.FAILED if reason else DeviceState.DISCONNECTED, reason)
            if reason:
                _set_device_state(dev_path, DeviceState.DISCONNECTED, reason)
    active = [a for a in manager.Get(MANAGER_IFACE, 'ActiveConnections') if a != ac_path]
    _set(MANAGER_OBJ, MANAGER_IFACE, 'ActiveConnections', dbus.Array(active, signature='o'))
    manager.object_manager_emit_removed(ac_path)
    manager.RemoveObject(ac_path)
    if not active:
        _set_global_state(NMState.NM_STATE_DISCONNECTED)
    if was_up:
        _run_hook('deactivated', profile_id)


def _complete_activation(token, ac_path, dev_path, ap_path, outcome):
    if not _current(token) or ac_path not in dbusmock.get_objects():
        return False
    if outcome == 'failed':
        _deactivate(ac_path, reason=7)  # the device's "no secrets"/"failed" path
        return False
    profile_id = _get(ac_path, ACTIVE_CONNECTION_IFACE, 'Id')
    _run_hook('activated', profile_id)
    _set(dev_path, WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath(ap_path))
    _set_device_state(dev_path, DeviceState.ACTIVATED)
    _set_active_state(ac_path, NMActiveConnectionState.NM_ACTIVE_CONNECTION_STATE_ACTIVATED)
    _set_global_state(STATE.reach.get(str(ap_path), NMState.NM_STATE_CONNECTED_GLOBAL))
    return False


def _find_access_point(dev_path, ssid):
    for ap_path in dbusmock.get_object(dev_path).access_points:
        if bytes(_get(ap_path, ACCESS_POINT_IFACE, 'Ssid')) == bytes(ssid):
            return ap_path
    return '/'


def _start_activation(conn_path, dev_path, ap_path, immediate=False):
    manager = dbusmock.get_object(MANAGER_OBJ)
    if conn_path not in dbusmock.get_objects():
        raise dbus.exceptions.DBusException(f'no connection {conn_path}', name=NOT_FOUND)
    if str(dev_path) == '/':
        devices = manager.GetDevices()
        if not devices:
            raise dbus.exceptions.DBusException('no device', name=MANAGER_IFACE + '.UnknownDevice')
        dev_path = devices[0]
    if dev_path not in dbusmock.get_objects():
        raise dbus.exceptions.DBusException(f'no device {dev_path}', name=MANAGER_IFACE + '.UnknownDevice')
    conn = dbusmock.get_object(conn_path)
    ssid = conn.settings.get('802-11-wireless', {}).get('ssid', b'')
    if str(ap_path) == '/':
        ap_path = _find_access_point(dev_path, ssid)
    if str(ap_path) == '/' or ap_path not in dbusmock.get_object(dev_path).access_points:
        raise dbus.exceptions.DBusException('no access point for the connection',
                                            name=MANAGER_IFACE + '.UnknownConnection')

    old = dbusmock.get_object(dev_path).Get(DEVICE_IFACE, 'ActiveConnection')
    if str(old) != '/':
        _deactivate(old)

    active_connections = list(manager.Get(MANAGER_IFACE, 'ActiveConnections'))
    ac_path = f'/org/freedesktop/NetworkManager/ActiveConnection/{STATE.activation_count}'
    STATE.activation_count += 1
    connection = conn.settings['connection']
    manager.AddObject(ac_path, ACTIVE_CONNECTION_IFACE,
                      {'Devices': dbus.Array([dbus.ObjectPath(dev_path)], signature='o'),
                       'Default': True, 'Default6': False, 'Vpn': False,
                       'Type': connection.get('type', '802-11-wireless'),
                       'Connection': dbus.ObjectPath(conn_path),
                       'Master': dbus.ObjectPath('/'),
                       'SpecificObject': dbus.ObjectPath(ap_path),
                       'Uuid': connection['uuid'],
                       'Id': connection['id'],
                       'State': dbus.UInt32(NMActiveConnectionState.NM_ACTIVE_CONNECTION_STATE_ACTIVATING)},
                      [])
    manager.object_manager_emit_added(ac_path)
    active_connections.append(dbus.ObjectPath(ac_path))
    _set(MANAGER_OBJ, MANAGER_IFACE, 'ActiveConnections', dbus.Array(active_connections, signature='o'))
    _set(dev_path, DEVICE_IFACE, 'ActiveConnection', dbus.ObjectPath(ac_path))
    _set_device_state(dev_path, DeviceState.PREPARE)

    outcome = STATE.outcomes.get(str(ap_path), 'activated')
    if immediate:
        _complete_activation(dbusmock.velmora_generation, ac_path, dev_path, ap_path, 'activated')
    elif outcome != 'never':
        GLib.timeout_add(STATE.activation_delay_ms, _complete_activation, dbusmock.velmora_generation,
                         ac_path, dev_path, ap_path, outcome)
    return dbus.ObjectPath(ac_path)


def _activate_connection(_manager, conn_path, dev_path, ap_path):
    _stall('ActivateConnection')
    return _start_activation(conn_path, dev_path, ap_path)


def _add_and_activate_connection(_manager, settings, dev_path, ap_path):
    _stall('AddAndActivateConnection')
    settings = {str(k): dict(v) for k, v in settings.items()}
    wireless = settings.setdefault('802-11-wireless', {})
    if str(ap_path) != '/' and 'ssid' not in wireless:
        wireless['ssid'] = _get(ap_path, ACCESS_POINT_IFACE, 'Ssid')
    conn_path = _add_profile(dbusmock.get_object(SETTINGS_OBJ), settings)
    return (dbus.ObjectPath(conn_path), _start_activation(conn_path, dev_path, ap_path))


def _deactivate_connection(_manager, ac_path):
    _stall('DeactivateConnection')
    if ac_path not in dbusmock.get_objects():
        raise dbus.exceptions.DBusException('not active', name=MANAGER_IFACE + '.ConnectionNotActive')
    _deactivate(ac_path)


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='s')
def SetConnected(_self, conn_path, dev_path, ap_path):
    '''The device is connected with the profile to the access point at once (set-up: the PC's
    network at the start). Returns the active connection's path.'''
    return _start_activation(conn_path, dev_path, ap_path, immediate=True)


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetActivationOutcome(_self, ap_path, outcome):
    '''How activations to this access point end: "activated", "failed" or "never".'''
    if outcome not in ('activated', 'failed', 'never'):
        raise dbus.exceptions.DBusException('unknown outcome ' + outcome, name=MOCK_IFACE + '.Invalid')
    STATE.outcomes[ap_path] = outcome


@dbus.service.method(MOCK_IFACE, in_signature='su', out_signature='')
def SetReach(_self, ap_path, state):
    '''The manager's State (and Connectivity) while connected through this access point:
    70 the internet (the default), 60 a site, 50 the local link only.'''
    if state not in (NMState.NM_STATE_CONNECTED_GLOBAL, NMState.NM_STATE_CONNECTED_SITE,
                     NMState.NM_STATE_CONNECTED_LOCAL):
        raise dbus.exceptions.DBusException(f'not a connected state: {state}', name=MOCK_IFACE + '.Invalid')
    STATE.reach[ap_path] = state


@dbus.service.method(MOCK_IFACE, in_signature='i', out_signature='')
def SetActivationDelay(_self, delay_ms):
    '''Time from the start of an activation to its end (real milliseconds).'''
    STATE.activation_delay_ms = max(0, delay_ms)


# ---- permissions, a stuck daemon, hooks ---------------------------------------------------

@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetPermission(_self, name, value):
    '''One entry of GetPermissions ("yes", "no", "auth"); an empty value removes it.'''
    if value:
        STATE.permissions[name] = value
    else:
        STATE.permissions.pop(name, None)


@dbus.service.method(MOCK_IFACE, in_signature='d', out_signature='')
def Freeze(_self, seconds):
    '''The daemon answers nothing for `seconds`, from right after this call's reply: the sleep
    runs before any later message is dispatched.'''
    GLib.timeout_add(0, lambda: time.sleep(seconds) and False, priority=GLib.PRIORITY_HIGH)


@dbus.service.method(MOCK_IFACE, in_signature='sd', out_signature='')
def StallOn(_self, method, seconds):
    '''Every call of `method` (RequestScan, ActivateConnection, AddAndActivateConnection,
    DeactivateConnection, Delete, GetPermissions) waits `seconds` before it answers.'''
    STATE.stalls[method] = seconds


@dbus.service.method(MOCK_IFACE, in_signature='sas', out_signature='')
def SetHook(_self, event, argv):
    '''Runs argv + [profile name] when a connection has been "activated" (before the state is
    announced) or "deactivated"; an empty argv removes the hook.'''
    if event not in ('activated', 'deactivated'):
        raise dbus.exceptions.DBusException('unknown event ' + event, name=MOCK_IFACE + '.Invalid')
    if argv:
        STATE.hooks[event] = [str(a) for a in argv]
    else:
        STATE.hooks.pop(event, None)


def _get_permissions(_manager):
    _stall('GetPermissions')
    return dbus.Dictionary(STATE.permissions, signature='ss')


def load(mock, parameters):
    '''The stock template, then the additions.'''
    global STATE  # pylint: disable=global-statement
    STATE = _State()
    dbusmock.velmora_generation = object()
    stock.load(mock, parameters)
    manager = dbusmock.get_object(MANAGER_OBJ)
    manager.AddMethods(MANAGER_IFACE, [
        ('GetPermissions', '', 'a{ss}', _get_permissions),
        ('ActivateConnection', 'ooo', 'o', _activate_connection),
        ('AddAndActivateConnection', 'a{sa{sv}}oo', 'oo', _add_and_activate_connection),
        ('DeactivateConnection', 'o', '', _deactivate_connection),
    ])
    settings_obj = dbusmock.get_object(SETTINGS_OBJ)
    settings_obj.AddMethods(SETTINGS_IFACE, [
        ('AddConnection', 'a{sa{sv}}', 'o', _settings_add_connection),
        ('AddConnectionUnsaved', 'a{sa{sv}}', 'o', _settings_add_connection),
    ])
