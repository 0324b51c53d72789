# CoreManager without a core: construction with and without the plug-ins, the class interface, and the
# refusals that need no device.
import pickle

import pytest

import zirude
import zirude_testing
from plugin_folder import run_beside_plugins

ZOZ1280 = 2

# The methods of this file's members, in definition order.
METHODS = [
    "connectUartAuto", "connectUart", "findGigeDevices", "connectGigeWithID", "connectGigeWithDevice", "disconnect",
    "resetCore", "resetToFactoryDefault", "savePersistanceGroup", "getPortName", "activateCommonTrigger",
    "supportsCommonTrigger", "activateResetTriggerAndReconnect", "supportsResetTrigger", "runNucOffsetUpdate",
    "isNucActive", "isCameraNotReady", "isCameraInMain", "isCameraInLoader", "isAnyTriggerActive", "getPropertyIds",
    "hasProperty", "getPropertyDescription", "getMinAndMaxValidValues", "getPropertyMinimumSupportedVersion",
    "isPropertyReadable", "isPropertyWritable", "getPropertyValue", "setPropertyValue", "setPropertyValueAndConfirm",
    "updateFirmware",
]


@pytest.fixture
def manager():
    return zirude.CoreManager()


def test_without_plugins_construction_is_quiet_and_gige_is_not_accessible(capfd):
    manager = zirude.CoreManager()
    assert capfd.readouterr() == ("", "")
    with pytest.raises(RuntimeError, match="^Gige not accessible!$"):
        manager.findGigeDevices()
    # Connecting is refused by every model, so the connect's own error is what the caller sees.
    with pytest.raises(RuntimeError, match=r"^Connect failed\.$"):
        manager.connectGigeWithID("any")


def test_with_the_gige_plugin_only_available_devices_are_listed(tmp_path):
    devices = '[{"connectionID": "a", "serialNumber": "S1", "available": true},' \
              ' {"connectionID": "b", "serialNumber": "S2", "available": false},' \
              ' {"connectionID": "c", "serialNumber": "S3", "available": true}]'
    result = run_beside_plugins(tmp_path, """
        import zirude
        print([device.getConnectionID() for device in zirude.CoreManager().findGigeDevices()])
        """, {"ZIRUDE_FAKE_GIGE_DEVICES": devices})
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "['a', 'c']"


def test_the_methods_in_their_order_with_their_docstrings():
    names = [name for name in vars(zirude.CoreManager) if name in METHODS]
    assert names == METHODS
    assert zirude.CoreManager.getPortName.__doc__.endswith(
        "Returns the portname of the currently connected UART port or an empty string."
        "\n\nParameters\n----------\nNone\n")
    connect = zirude.CoreManager.connectUart.__doc__
    assert "Connect to a UART device using a port.\n\nParameters\n----------\nport\n" in connect
    assert connect.count("Connect to a UART device using a port and baudrate.\n\nParameters\n----------\nport\n"
                         "baudrate") == 2
    for name in METHODS:
        assert "\n\nParameters\n----------\n" in getattr(zirude.CoreManager, name).__doc__, name


@pytest.mark.parametrize("call", [
    lambda: zirude.CoreManager(1),
    lambda: zirude.CoreManager().connectUart("COM3", 921600),
    lambda: zirude.CoreManager().activateCommonTrigger(1),
    lambda: pickle.dumps(zirude.CoreManager()),
], ids=["constructor argument", "baud rate as int", "trigger as int", "pickling"])
def test_calls_that_fit_no_signature_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_property_names_are_a_new_list_each_call(manager):
    names = manager.getPropertyIds()
    names.append("EXTRA")
    assert "EXTRA" not in manager.getPropertyIds()


@pytest.mark.parametrize("call", [
    lambda m: m.getPropertyValue("PALETTE_INDEX_CURRENT"),
    lambda m: m.setPropertyValue("PALETTE_INDEX_CURRENT", 1),
    lambda m: m.setPropertyValueAndConfirm("PALETTE_INDEX_CURRENT", 1),
    lambda m: m.getPropertyDescription("palette_index_current"),
    lambda m: m.getMinAndMaxValidValues("NO_SUCH_PROPERTY"),
    lambda m: m.getPropertyMinimumSupportedVersion("NO_SUCH_PROPERTY"),
])
def test_names_outside_the_map_are_not_found(manager, call):
    with pytest.raises(RuntimeError, match="^Property not found$"):
        call(manager)
    assert not manager.hasProperty("PALETTE_INDEX_CURRENT")
    assert not manager.isPropertyReadable("PALETTE_INDEX_CURRENT")
    assert not manager.isPropertyWritable("PALETTE_INDEX_CURRENT")


def test_minimum_version_searches_the_set_not_the_map(manager):
    assert "MAIN_FIRMWARE_VERSION" not in manager.getPropertyIds()
    assert manager.getPropertyMinimumSupportedVersion("MAIN_FIRMWARE_VERSION") == "0.0.0"


@pytest.mark.parametrize("call, message", [
    (lambda m: m.connectUart("/dev/null", "115200"), "Invalid enum value!"),
    (lambda m: m.activateCommonTrigger("CLEAN DP"), "Invalid enum value!"),
    (lambda m: m.supportsResetTrigger(" SOFTWARE_RESET"), "Invalid enum value!"),
    (lambda m: m.savePersistanceGroup(zirude.PersistenceGroup.ALL), "Unsupported operation."),
])
def test_refusals_before_any_device_access(manager, call, message):
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        call(manager)


def test_trigger_texts_ignore_letter_case_and_unprintable_characters(manager):
    assert manager.supportsCommonTrigger("clean_dp\n") == manager.supportsCommonTrigger(zirude.CLEAN_DP)
    assert manager.supportsResetTrigger("software_reset") == manager.supportsResetTrigger(zirude.SOFTWARE_RESET)


def test_the_1280_class_core_is_never_in_the_loader_even_unconnected(manager):
    zirude_testing.activateModel(manager, ZOZ1280)
    assert manager.isCameraInLoader() is False
    with pytest.raises(RuntimeError):
        manager.isCameraInMain()


def test_a_failing_map_rebuild_leaves_the_call_error_to_python(manager):
    with pytest.raises(RuntimeError, match="^the call failed$"):
        zirude_testing.failWhileTheRebuildFails(manager)


@pytest.mark.parametrize("call", [
    lambda manager, path: manager.connectUart(path),
    lambda manager, path: manager.connectUart(path, zirude.B_3000000),
    lambda manager, path: manager.connectUart(path, "B_921600"),
    lambda manager, path: manager.updateFirmware(path),
], ids=["port", "port and member", "port and text", "firmware package"])
def test_a_port_or_package_path_holding_a_nul_is_refused_before_it_is_opened(manager, tmp_path, call):
    # Cut at the NUL, the name would be a file that exists.
    (tmp_path / "ttyS0").write_bytes(b"")
    with pytest.raises(ValueError, match="^embedded null character in path$"):
        call(manager, str(tmp_path / "ttyS0\0.vezi"))
