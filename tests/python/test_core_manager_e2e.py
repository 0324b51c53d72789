# CoreManager driving the simulated core, a separate program on a pseudo-terminal, through the real
# serial stack: property access, triggers, status bits, the write routes and disconnecting.
import json
import os
import termios

import pytest

import zirude
import zirude_testing
from plugin_folder import run_beside_plugins
from sim_core import SimCore

MODELS = {"dod640": 0, "zoz1280": 2}


@pytest.fixture(params=sorted(MODELS))
def connected(request):
    with SimCore(request.param) as core:
        manager = zirude.CoreManager()
        zirude_testing.attachUart(manager, core.port, MODELS[request.param])
        yield request.param, manager, core
        manager.disconnect()


def attached(model):
    with SimCore(model) as core:
        manager = zirude.CoreManager()
        zirude_testing.attachUart(manager, core.port, MODELS[model])
        yield manager, core


@pytest.fixture
def dod640():
    for manager, _ in attached("dod640"):
        yield manager



def test_a_connected_core_shows_its_properties_and_reads_and_writes_them(connected):
    _, manager, core = connected
    names = manager.getPropertyIds()
    assert "PALETTE_INDEX_CURRENT" in names and "MAIN_FIRMWARE_VERSION" in names
    # The core's firmware is new enough for the properties offered from a minimum version.
    assert manager.getPropertyMinimumSupportedVersion("GAMMA_CORRECTION_CURRENT") != "0.0.0"
    assert "GAMMA_CORRECTION_CURRENT" in names
    assert manager.getPortName() == core.port
    assert manager.getMinAndMaxValidValues("PALETTE_INDEX_CURRENT") == [0, 15]
    assert manager.getPropertyDescription("PALETTE_INDEX_CURRENT").startswith("Type: unsigned")
    manager.setPropertyValue("PALETTE_INDEX_CURRENT", 3)
    assert manager.getPropertyValue("PALETTE_INDEX_CURRENT") == 3
    manager.setPropertyValueAndConfirm("PALETTE_INDEX_CURRENT", 7)
    assert manager.getPropertyValue("PALETTE_INDEX_CURRENT") == 7
    with pytest.raises(RuntimeError, match="^Property has no numeric range$"):
        manager.getMinAndMaxValidValues("MAIN_FIRMWARE_VERSION")


def test_status_bits_and_triggers(connected):
    model, manager, _ = connected
    assert (manager.isCameraInMain(), manager.isCameraInLoader()) == (True, False)
    assert (manager.isCameraNotReady(), manager.isNucActive(), manager.isAnyTriggerActive()) == (False, False, False)
    manager.runNucOffsetUpdate()
    manager.activateCommonTrigger("nuc_offset_update")
    assert manager.supportsCommonTrigger(zirude.CLEAN_DP) == (model == "dod640")


def test_a_640_class_core_in_its_loader_reports_it():
    with SimCore("dod640-loader") as core:
        manager = zirude.CoreManager()
        manager.connectUart(core.port)
        assert (manager.isCameraInMain(), manager.isCameraInLoader()) == (False, True)
        manager.disconnect()


def test_persistence_groups_are_saved_only_on_the_1280_class_core(connected):
    model, manager, _ = connected
    if model == "zoz1280":
        manager.savePersistanceGroup(zirude.PersistenceGroup.GENERAL)
    else:
        with pytest.raises(RuntimeError, match=r"^Unsupported operation\.$"):
            manager.savePersistanceGroup(zirude.PersistenceGroup.GENERAL)


def test_disconnect_empties_the_name_map_and_the_port(connected):
    _, manager, _ = connected
    manager.disconnect()
    assert manager.getPropertyIds() == []
    assert manager.getPortName() == ""
    with pytest.raises(RuntimeError, match="^Property not found$"):
        manager.getPropertyValue("PALETTE_INDEX_CURRENT")


def descriptors_on(port):
    """How many descriptors of this process hold the port: none once every link to it is closed."""
    target = os.path.realpath(port)
    held = 0
    for fd in os.listdir("/proc/self/fd"):
        try:
            held += os.path.realpath(f"/proc/self/fd/{fd}") == target
        except OSError:
            pass
    return held


def test_a_connect_to_another_model_and_a_disconnect_close_every_port():
    with SimCore("dod640") as first, SimCore("zoz1280") as second:
        manager = zirude.CoreManager()
        manager.connectUart(first.port)
        assert descriptors_on(first.port) == 1
        manager.connectUart(second.port)
        assert (descriptors_on(first.port), descriptors_on(second.port)) == (0, 1)
        manager.disconnect()
        assert (descriptors_on(first.port), descriptors_on(second.port)) == (0, 0)
        # The first port is free for the next user.
        manager.connectUart(first.port)
        assert manager.getPortName() == first.port
        manager.disconnect()


def test_a_wrong_dead_pixel_value_leaves_the_cores_list_alone(dod640):
    pixels = zirude.DeadPixels()
    pixels.insertDeadPixel(zirude.DeadPixel(10, 20))
    dod640.setPropertyValue("DEAD_PIXELS_CURRENT", pixels)
    with pytest.raises(RuntimeError, match=r"^Invalid value type \(expected type: DeadPixels\)$"):
        dod640.setPropertyValue("DEAD_PIXELS_CURRENT", [1, 2])
    with pytest.raises(RuntimeError, match=r"^Invalid value type \(expected type: DeadPixels\)$"):
        dod640.setPropertyValueAndConfirm("DEAD_PIXELS_CURRENT", "10,20")
    kept = dod640.getPropertyValue("DEAD_PIXELS_CURRENT").getDeadPixelsList()
    assert [str(pixel.getCoordinates()) for pixel in kept] == [str(zirude.PixelCoordinates(10, 20))]


def test_the_baud_rate_route_takes_only_a_baudrate_member(dod640):
    for value in ("B_921600", 7):
        with pytest.raises(RuntimeError, match=r"^Invalid value type \(expected type: Baudrate\)$"):
            dod640.setPropertyValue("UART_BAUDRATE_CURRENT", value)
    assert dod640.getPortName() != ""


def test_a_lost_connection_disconnects_and_rebuilds_the_name_map():
    core = SimCore("dod640")
    manager = zirude.CoreManager()
    zirude_testing.attachUart(manager, core.port, MODELS["dod640"])
    core.stop()
    with pytest.raises(RuntimeError):
        manager.getPropertyValue("PALETTE_INDEX_CURRENT")
    assert manager.getPropertyIds() == []
    assert manager.getPortName() == ""


@pytest.mark.parametrize("connect", [
    lambda manager, port: manager.connectUart(port),
    lambda manager, port: manager.connectUart(port, zirude.B_3000000),
    lambda manager, port: manager.connectUart(port, "b_921600"),
    lambda manager, port: zirude_testing.scanUartPorts(manager, ["/nonexistent/port", port]),
], ids=["port", "port and member", "port and text", "scan of a given list"])
@pytest.mark.parametrize("model", sorted(MODELS))
def test_connecting_finds_the_model_and_fills_the_name_map(model, connect):
    with SimCore(model) as core:
        manager = zirude.CoreManager()
        connect(manager, core.port)
        assert manager.getPortName() == core.port
        assert manager.hasProperty("PALETTE_INDEX_CURRENT")
        # Only the 1280-class core has no dead-pixel clean trigger of its own.
        assert manager.supportsCommonTrigger("CLEAN_DP") == (model != "zoz1280")
        manager.disconnect()


def test_a_failed_connect_still_rebuilds_the_name_map():
    with SimCore("dod640") as core:
        manager = zirude.CoreManager()
        zirude_testing.attachUart(manager, core.port, MODELS["dod640"])
        with pytest.raises(RuntimeError, match=r"^Error, unable to connect to any port\.$"):
            zirude_testing.scanUartPorts(manager, ["/nonexistent/a", "/nonexistent/b"])
        # The connect detached the core it replaced; the map follows.
        assert manager.getPropertyIds() == []
    manager = zirude.CoreManager()
    with pytest.raises(RuntimeError, match=r"^Error, no ports available\.$"):
        zirude_testing.scanUartPorts(manager, [])


# Per model, a reset trigger the running firmware cannot fire and the refusal.
REFUSED_RESET = {"dod640": ("RESET_FROM_LOADER", "Trigger not available."),
                 "zoz1280": ("RESET_TO_LOADER", "Unsupported reset trigger.")}


def test_resets_reconnect_and_keep_the_name_map(connected):
    model, manager, core = connected
    manager.resetCore()
    manager.resetToFactoryDefault()
    manager.activateResetTriggerAndReconnect("software_reset")
    assert manager.getPortName() == core.port and manager.hasProperty("PALETTE_INDEX_CURRENT")
    trigger, refusal = REFUSED_RESET[model]
    with pytest.raises(RuntimeError, match=f"^{refusal}$"):
        manager.activateResetTriggerAndReconnect(getattr(zirude, trigger))


@pytest.mark.parametrize("model, outcome", [("dod640", "True '' True"), ("zoz1280", "Connect failed.")])
def test_gige_connects_through_the_plugin_to_640_class_cores_only(tmp_path, model, outcome):
    with SimCore(model) as core:
        devices = json.dumps([{"connectionID": core.port, "serialNumber": "S1", "available": True}])
        result = run_beside_plugins(tmp_path, """
            import zirude
            manager = zirude.CoreManager()
            try:
                manager.connectGigeWithDevice(manager.findGigeDevices()[0])
                manager.disconnect()
                manager.connectGigeWithID(manager.findGigeDevices()[0].getConnectionID())
                print(manager.hasProperty("PALETTE_INDEX_CURRENT"), repr(manager.getPortName()), manager.isCameraInMain())
            except RuntimeError as error:
                print(error)
            """, {"ZIRUDE_FAKE_GIGE_DEVICES": devices})
    assert result.returncode == 0, result.stderr
    # Through a plug-in the core has no serial port to name.
    assert result.stdout.strip() == outcome


def test_a_persistence_group_the_core_refuses_to_save_raises_the_write_error():
    core = zirude_testing.ThreadedSimCore("zoz1280")
    manager = zirude.CoreManager()
    try:
        manager.connectUart(core.port)
        core.refuseWrites(1)
        with pytest.raises(RuntimeError, match="^Write error!$"):
            manager.savePersistanceGroup(zirude.PersistenceGroup.GENERAL)
        manager.savePersistanceGroup(zirude.PersistenceGroup.GENERAL)
    finally:
        manager.disconnect()
        core.stop()


def port_rate(port):
    """The bit rate the host set the port to (both sides of a pseudo-terminal share it), as a termios code."""
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return termios.tcgetattr(fd)[5]
    finally:
        os.close(fd)


# A change from 3000000 to 921600 bit/s that fails: how the fault is set up, the change's error, and
# whether the link stays (both ends are known to be at the old rate), the register at 0x400 moved and the
# host's port is left at the new rate.
BAUD_RATE_FAILURES = {
    # The port cannot run at the new rate; it is tried before the core hears of it.
    "the port refuses": (None, "^Connection settings error$", True, False, False),
    # The core answers the register write with a refusal, so it answered at the old rate.
    "the core refuses": (lambda core: core.refuseWrites(1), "^Write error!$", True, False, False),
    # Nothing answers the register write: the core may have taken the rate and lost its answer.
    "no answer": (lambda core: core.ignoreWrites(5), "^Too many errors!$", False, False, False),
    # The core takes the word but keeps its rate; the port at the new rate finds nothing there.
    "the core is not found at the new rate": (lambda core: core.stayAtLineRate(3000000), "^Set baudrate failed!$",
                                              False, True, True),
}
ALL_MODELS = {"dod640": 0, "red640a2": 1, "zoz1280": 2}
# The kinds that fail at once run on every model; the two that wait out the line's deadlines in real
# time on one model each (the models' own rules are tested in C++ on a fake clock).
BAUD_RATE_FAILURE_CASES = [(kind, model) for kind in ("the port refuses", "the core refuses")
                           for model in ALL_MODELS] + [("no answer", "zoz1280"),
                                                       ("the core is not found at the new rate", "dod640")]


@pytest.mark.parametrize("kind, model", BAUD_RATE_FAILURE_CASES)
def test_a_failed_baud_rate_change_keeps_the_link_only_while_both_ends_agree(kind, model):
    fault, error, kept, register_moved, port_moved = BAUD_RATE_FAILURES[kind]
    core = zirude_testing.ThreadedSimCore(model)
    manager = zirude.CoreManager()
    try:
        if fault is None:
            zirude_testing.attachUartRefusing(manager, core.port, ALL_MODELS[model], zirude.B_921600)
        else:
            zirude_testing.attachUart(manager, core.port, ALL_MODELS[model])
            fault(core)
        names = manager.getPropertyIds()
        rate = manager.getPropertyValue("UART_BAUDRATE_CURRENT")
        stored = core.peek(0x400, 4)
        with pytest.raises(RuntimeError, match=error):
            manager.setPropertyValue("UART_BAUDRATE_CURRENT", zirude.B_921600)
        assert (core.peek(0x400, 4) != stored) == register_moved
        assert port_rate(core.port) == (termios.B921600 if port_moved else termios.B3000000)
        if kept:
            # The next calls reach the core at the old rate.
            assert manager.getPropertyIds() == names
            assert manager.getPropertyValue("UART_BAUDRATE_CURRENT") == rate
            manager.setPropertyValue("PALETTE_INDEX_CURRENT", 3)
            assert manager.getPropertyValue("PALETTE_INDEX_CURRENT") == 3
            assert manager.isCameraNotReady() is False
            # A change the port and the core take moves both ends.
            manager.setPropertyValue("UART_BAUDRATE_CURRENT", zirude.B_115200)
            assert port_rate(core.port) == termios.B115200
            assert manager.getPropertyValue("UART_BAUDRATE_CURRENT") == zirude.B_115200
            return
        # Detached: every call says so, as after a lost link.
        assert manager.getPropertyIds() == [] and manager.getPortName() == ""
        for read in (manager.isCameraNotReady, lambda: manager.getPropertyValue("PALETTE_INDEX_CURRENT"),
                     lambda: manager.getPropertyValue("UART_BAUDRATE_CURRENT")):
            with pytest.raises(RuntimeError, match="^Unable to read - no connection!$"):
                read()
        writes = [lambda write=write, name=name, value=value: write(name, value)
                  for write in (manager.setPropertyValue, manager.setPropertyValueAndConfirm)
                  for name, value in (("PALETTE_INDEX_CURRENT", 3), ("UART_BAUDRATE_CURRENT", zirude.B_115200))]
        for write in writes + [manager.runNucOffsetUpdate]:
            with pytest.raises(RuntimeError, match="^Unable to write - no connection!$"):
                write()
        # A connect finds the core again.
        manager.connectUart(core.port)
        assert manager.getPropertyValue("PALETTE_INDEX_CURRENT") == 0
    finally:
        manager.disconnect()
        core.stop()


@pytest.mark.parametrize("model", ["dod640", "red640a2", "zoz1280"])
def test_a_baud_rate_the_model_does_not_offer_leaves_the_core_register_and_link_as_they_were(model):
    core = zirude_testing.ThreadedSimCore(model)
    manager = zirude.CoreManager()
    try:
        manager.connectUart(core.port)
        rate = manager.getPropertyValue("UART_BAUDRATE_CURRENT")
        stored = core.peek(0x400, 4)
        for refused in (zirude.Baudrate(99), zirude.Baudrate(6)):
            for write in (manager.setPropertyValue, manager.setPropertyValueAndConfirm):
                with pytest.raises(IndexError, match="^invalid map<K, T> key$"):
                    write("UART_BAUDRATE_CURRENT", refused)
                assert core.peek(0x400, 4) == stored
        # Still connected at the old rate.
        assert manager.getPortName() == core.port
        assert manager.getPropertyValue("UART_BAUDRATE_CURRENT") == rate
    finally:
        manager.disconnect()
        core.stop()


@pytest.mark.parametrize("model", ["dod640", "red640a2", "zoz1280"])
def test_a_lost_link_fails_the_call_then_says_not_connected_until_a_reconnect(model):
    core = SimCore(model)
    manager = zirude.CoreManager()
    zirude_testing.attachUart(manager, core.port, {"dod640": 0, "red640a2": 1, "zoz1280": 2}[model])
    assert manager.isCameraNotReady() is False
    core.stop()
    # The call during which the link is found lost fails with its own error.
    with pytest.raises(RuntimeError, match="^Read error!$"):
        manager.isCameraNotReady()
    assert manager.getPropertyIds() == [] and manager.getPortName() == ""
    for call in (manager.isCameraNotReady, lambda: manager.getPropertyValue("PALETTE_INDEX_CURRENT")):
        with pytest.raises(RuntimeError, match="^Unable to read - no connection!$"):
            call()
    with pytest.raises(RuntimeError, match="^Unable to write - no connection!$"):
        manager.setPropertyValue("PALETTE_INDEX_CURRENT", 3)
    with SimCore(model) as again:
        manager.connectUart(again.port)
        assert manager.isCameraNotReady() is False
        manager.setPropertyValue("PALETTE_INDEX_CURRENT", 3)
        assert manager.getPropertyValue("PALETTE_INDEX_CURRENT") == 3
        manager.disconnect()
    with pytest.raises(RuntimeError, match="^Property not found$"):
        manager.getPropertyValue("PALETTE_INDEX_CURRENT")
