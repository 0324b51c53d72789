# Writes through CoreManager against the simulated core on a C++ thread behind a pseudo-terminal: a
# write the core or the kit refuses leaves what the core stores as it was (read back from the core's
# memory and files), a confirmed write of a field or derived property confirms what the core holds,
# and a check reads the values it depends on before it decides.
import contextlib
import json

import pytest

import zirude
import zirude_testing

MODEL_INDEX = {"dod640": 0, "red640a2": 1, "zoz1280": 2}
MODELS_640 = ["dod640", "red640a2"]

STATUS_640 = 0x0C
ADMIN_STATUS_640 = bytes([0x10, 0, 0, 0])  # bits 3-4: admin firmware
STATUS_ZOZ1280 = 0x08
ADMIN_STATUS_ZOZ1280 = bytes([0, 0, 0, 0x80])  # bit 31: admin firmware
# Main firmware 9.0.0 (patch, patch high byte, minor, major): every setting is served.
FIRMWARE_VERSION_640 = (0x100, bytes([0, 0, 0, 9]))
FPS_LOCK = {"dod640": 0x220, "red640a2": 0x220, "zoz1280": 0x15C}
ARTICLE_NUMBER_ZOZ1280 = 0x130
DEAD_PIXELS_640 = 0x22000000
DEAD_PIXEL_REPLACEMENTS_640 = 0x23000000
FACTORY_DEAD_PIXELS_ZOZ1280 = "/deadpixels_factory.cbor"
# The colour tables and the names of the 16 palette slots in RAM.
PALETTES_640 = [(0x30000000, 16 * 1024), (0x30004000, 16 * 16)]


def word(value):
    return value.to_bytes(4, "little")


def text(value, size=32):
    return value.encode().ljust(size, b"\0")


@contextlib.contextmanager
def connected(model, admin=False, **set_up):
    """The core set up (memory words and texts, CBOR files), then attached as the model."""
    core = zirude_testing.ThreadedSimCore(model)
    manager = zirude.CoreManager()
    try:
        if model in MODELS_640:
            core.poke(*FIRMWARE_VERSION_640)
            if admin:
                core.poke(STATUS_640, ADMIN_STATUS_640)
        elif admin:
            core.poke(STATUS_ZOZ1280, ADMIN_STATUS_ZOZ1280)
        for address, data in set_up.get("memory", {}).items():
            core.poke(address, data)
        for path, document in set_up.get("files", {}).items():
            core.addCborFile(path, json.dumps(document))
        zirude_testing.attachUart(manager, core.port, MODEL_INDEX[model])
        yield manager, core
    finally:
        manager.disconnect()
        core.stop()


def dead_pixels_640(count):
    pixels = zirude.DeadPixels()
    for n in range(count):
        pixels.insertDeadPixel(zirude.DeadPixel(1 + n % 600, 1 + n // 600))
    return pixels


def listed(pixels):
    return [str(pixel.getCoordinates()) for pixel in pixels.getDeadPixelsList()]


@pytest.mark.parametrize("model", MODELS_640)
def test_a_dead_pixel_list_the_core_cannot_hold_leaves_its_list(model):
    with connected(model) as (manager, core):
        manager.setPropertyValue("DEAD_PIXELS_CURRENT", dead_pixels_640(3))
        stored = core.peek(DEAD_PIXELS_640, 16), core.peek(DEAD_PIXEL_REPLACEMENTS_640, 16)
        assert stored[0] != bytes(16)
        for write in (manager.setPropertyValue, manager.setPropertyValueAndConfirm):
            with pytest.raises(RuntimeError, match="^Unable to write dead pixels$"):
                write("DEAD_PIXELS_CURRENT", dead_pixels_640(2048))
            assert (core.peek(DEAD_PIXELS_640, 16), core.peek(DEAD_PIXEL_REPLACEMENTS_640, 16)) == stored
            assert listed(manager.getPropertyValue("DEAD_PIXELS_CURRENT")) == listed(dead_pixels_640(3))
        # A list the core can hold still goes through the clean trigger and the write.
        manager.setPropertyValueAndConfirm("DEAD_PIXELS_CURRENT", dead_pixels_640(1))
        assert core.peek(DEAD_PIXELS_640, 8)[4:] == bytes(4)
        assert listed(manager.getPropertyValue("DEAD_PIXELS_CURRENT")) == listed(dead_pixels_640(1))


def test_a_factory_list_outside_the_sensor_leaves_the_factory_file():
    kept = {"pixels": [[3, 4], [10, 20]], "version": 1}
    with connected("zoz1280", files={FACTORY_DEAD_PIXELS_ZOZ1280: kept}) as (manager, core):
        outside = [zirude.PixelCoordinates(1281, 1), zirude.PixelCoordinates(5, 5)]
        for write in (manager.setPropertyValue, manager.setPropertyValueAndConfirm):
            with pytest.raises(RuntimeError, match="^Invalid ZAV dead pixel coordinates!$"):
                write("DEAD_PIXELS_FACTORY_CURRENT", outside)
            assert json.loads(core.cborFile(FACTORY_DEAD_PIXELS_ZOZ1280)) == kept
        held = manager.getPropertyValue("DEAD_PIXELS_FACTORY_CURRENT")
        assert [(p.x, p.y) for p in held] == [(4, 5), (11, 21)]


@pytest.mark.parametrize("confirm", [False, True], ids=["plain", "confirmed"])
def test_rewriting_the_held_factory_list_keeps_it_on_the_core(confirm):
    kept = {"pixels": [[3, 4], [10, 20]], "version": 1}
    with connected("zoz1280", files={FACTORY_DEAD_PIXELS_ZOZ1280: kept}) as (manager, core):
        held = manager.getPropertyValue("DEAD_PIXELS_FACTORY_CURRENT")
        write = manager.setPropertyValueAndConfirm if confirm else manager.setPropertyValue
        # The clean trigger empties the file first; the held list is then gone too, so it is written.
        write("DEAD_PIXELS_FACTORY_CURRENT", held)
        assert json.loads(core.cborFile(FACTORY_DEAD_PIXELS_ZOZ1280)) == kept
        assert len(manager.getPropertyValue("DEAD_PIXELS_FACTORY_CURRENT")) == 2


def test_a_field_edit_on_an_article_number_that_fails_its_check_writes_nothing():
    # The frame-rate lock cannot be read, so the held article number fails its check for a lasting
    # reason: the edit is refused and the other fields on the core stay.
    article = text("ZOZ1280-N-P-H34-30")
    with connected("zoz1280", memory={ARTICLE_NUMBER_ZOZ1280: article}) as (manager, core):
        core.refuseReadsAt(FPS_LOCK["zoz1280"], 1000)
        with pytest.raises(RuntimeError, match="^Invalid FPS lock!$"):
            manager.setPropertyValue("CORE_TYPE_CURRENT", zirude.Core.RADIOMETRIC)
        assert core.peek(ARTICLE_NUMBER_ZOZ1280, 32) == article


@pytest.mark.parametrize("name, address, value", [
    ("SERIAL_NUMBER_CURRENT", 0x110, "SN-1\0SN-2"),
    ("ARTICLE_NUMBER_CURRENT", ARTICLE_NUMBER_ZOZ1280, "ZOZ1280-N-P-H34-30\0"),
])
def test_a_text_holding_a_nul_is_refused_and_the_core_keeps_its_text(name, address, value):
    # The core's texts end at the first NUL: the rest would be dropped while the write said success.
    stored = text("ZOZ1280-N-P-H34-9")
    with connected("zoz1280", admin=True, memory={address: stored}) as (manager, core):
        assert manager.isPropertyWritable(name)
        for write in (manager.setPropertyValue, manager.setPropertyValueAndConfirm):
            with pytest.raises(ValueError, match="^embedded null character$"):
                write(name, value)
            assert core.peek(address, 32) == stored


@pytest.mark.parametrize("model", MODELS_640)
def test_a_fixed_point_field_whose_word_cannot_be_read_is_not_written(model):
    gamma = 0x634
    with connected(model, memory={gamma: word(0xFFFFFF83)}) as (manager, core):
        core.refuseReadsAt(gamma, 1000)
        with pytest.raises(RuntimeError, match="^Read error!$"):
            manager.setPropertyValue("GAMMA_CORRECTION_CURRENT", 1.75)
        assert core.peek(gamma, 4) == word(0xFFFFFF83)


@pytest.mark.parametrize("model", MODELS_640)
@pytest.mark.parametrize("name, address, value", [
    ("NUC_ADAPTIVE_THRESHOLD_CURRENT", 0x324, 256.5),
    ("GAMMA_CORRECTION_CURRENT", 0x634, 10.0),
    ("MAX_AMPLIFICATION_IN_FLASH", 0xD0800638, 9.0),
])
def test_a_request_outside_the_advertised_range_is_refused(model, name, address, value):
    with connected(model) as (manager, core):
        low, high = manager.getMinAndMaxValidValues(name)
        assert not low <= value <= high
        before = core.peek(address, 4)
        with pytest.raises(RuntimeError, match=r"^Value out of range!$"):
            manager.setPropertyValue(name, value)
        assert core.peek(address, 4) == before


# A field of a composite, per model, with a value other than the one the simulated core starts with.
FIELDS = [(model, "MGC_CONTRAST_CURRENT", 37) for model in sorted(MODEL_INDEX)] + \
         [(model, "FLIP_IMAGE_HORIZONTALLY_CURRENT", True) for model in MODELS_640]


@pytest.mark.parametrize("model, name, value", FIELDS)
def test_a_confirmed_field_write_confirms_what_the_core_holds(model, name, value):
    with connected(model) as (manager, core):
        current = manager.getPropertyValue(name)
        manager.setPropertyValueAndConfirm(name, current)
        assert manager.getPropertyValue(name) == current
        manager.setPropertyValueAndConfirm(name, value)
        assert manager.getPropertyValue(name) == value
        # The core holds it: a new connection reads it from there.
        manager.disconnect()
        zirude_testing.attachUart(manager, core.port, MODEL_INDEX[model])
        assert manager.getPropertyValue(name) == value


def preset(lens, version, preset_range, variant=zirude.LensVariant.A):
    return zirude.PresetId(lens, variant, version, preset_range)


@pytest.mark.parametrize("model", MODELS_640)
def test_a_confirmed_lens_range_write_switches_the_active_range(model):
    presets = [preset(zirude.Lens.VAZ_25, zirude.PresetVersion.PRESET_VERSION_WITH_SNUC, zirude.Range.R1),
               preset(zirude.Lens.VAZ_35, zirude.PresetVersion.PRESET_VERSION_WITH_ONUC, zirude.Range.R2)]
    core = zirude_testing.ThreadedSimCore(model)
    core.servePresets640(presets)
    manager = zirude.CoreManager()
    try:
        zirude_testing.attachUart(manager, core.port, MODEL_INDEX[model])
        for index in (0, 1):
            manager.setPropertyValueAndConfirm("SELECTED_LENS_RANGE_CURRENT", presets[index])
            assert str(manager.getPropertyValue("SELECTED_LENS_RANGE_CURRENT")) == str(presets[index])
            # The preset trigger went with it: the core runs the selected preset.
            assert core.peek(0xA00, 4) == core.peek(0xA04, 4) == word(index)
    finally:
        manager.disconnect()
        core.stop()


WITH_SNUC = zirude.PresetVersion.PRESET_VERSION_WITH_SNUC
WITH_ONUC = zirude.PresetVersion.PRESET_VERSION_WITH_ONUC
PRESETS_640 = [preset(zirude.Lens.VAZ_25, WITH_SNUC, zirude.Range.R1),
               preset(zirude.Lens.VAZ_35, WITH_ONUC, zirude.Range.R2)]
# Per model: two presets the core serves, one it does not, and the selection and running-preset
# registers (their low byte is the preset index).
LENS_RANGES = {
    "dod640": (PRESETS_640, preset(zirude.Lens.VAZ_35, WITH_ONUC, zirude.Range.R1), 0xA00, 0xA04),
    "red640a2": (PRESETS_640, preset(zirude.Lens.VAZ_35, WITH_ONUC, zirude.Range.R1), 0xA00, 0xA04),
    "zoz1280": ([preset(zirude.Lens.ZAV_35, WITH_SNUC, zirude.Range.R1),
                 preset(zirude.Lens.ZAV_50, WITH_SNUC, zirude.Range.R2, zirude.LensVariant.B)],
                preset(zirude.Lens.ZAV_50, WITH_SNUC, zirude.Range.R1, zirude.LensVariant.B), 0x90C, 0x904),
}


@pytest.mark.parametrize("confirm", [False, True], ids=["plain", "confirmed"])
@pytest.mark.parametrize("model", sorted(LENS_RANGES))
def test_a_lens_range_selection_switches_the_core_each_time(model, confirm):
    presets, absent, selection, running = LENS_RANGES[model]
    core = zirude_testing.ThreadedSimCore(model)
    if model in MODELS_640:
        core.servePresets640(presets)
    else:
        core.servePresetsZoz1280(presets)
    manager = zirude.CoreManager()
    write = manager.setPropertyValueAndConfirm if confirm else manager.setPropertyValue
    try:
        zirude_testing.attachUart(manager, core.port, MODEL_INDEX[model])
        # Back to a range selected before: the switch away made the core run another preset, so
        # the earlier selection is no reason to skip the index or the preset trigger. Nothing is
        # read between the steps, so no refresh can mend what the switch itself left behind.
        for index in (0, 1, 0, 1):
            write("SELECTED_LENS_RANGE_CURRENT", presets[index])
            assert core.peek(selection, 1) == core.peek(running, 1) == bytes([index])
        for name in ("SELECTED_LENS_RANGE_CURRENT", "ACTIVE_LENS_RANGE"):
            assert str(manager.getPropertyValue(name)) == str(presets[1])
        write("SELECTED_LENS_RANGE_CURRENT", presets[0])
        assert core.peek(selection, 1) == core.peek(running, 1) == bytes([0])
        for name in ("SELECTED_LENS_RANGE_CURRENT", "ACTIVE_LENS_RANGE"):
            assert str(manager.getPropertyValue(name)) == str(presets[0])
        # A range no preset holds is refused and the core keeps running the last one.
        with pytest.raises(RuntimeError, match="^Invalid lens range combination!$"):
            write("SELECTED_LENS_RANGE_CURRENT", absent)
        assert core.peek(selection, 1) == core.peek(running, 1) == bytes([0])
        assert str(manager.getPropertyValue("ACTIVE_LENS_RANGE")) == str(presets[0])
    finally:
        manager.disconnect()
        core.stop()


def test_a_preset_file_a_cut_rewrite_emptied_is_mended_by_its_identity_after_a_reconnect():
    identity = preset(zirude.Lens.ZAV_35, WITH_SNUC, zirude.Range.R1)
    path = "/presets/0/metadata.cbor"
    core = zirude_testing.ThreadedSimCore("zoz1280")
    core.poke(STATUS_ZOZ1280, ADMIN_STATUS_ZOZ1280)
    core.servePresetsZoz1280([identity])
    manager = zirude.CoreManager()

    def reconnect():
        manager.disconnect()
        zirude_testing.attachUart(manager, core.port, MODEL_INDEX["zoz1280"])

    try:
        zirude_testing.attachUart(manager, core.port, MODEL_INDEX["zoz1280"])
        stamp = manager.getPropertyValue("PRESET_1_TIMESTAMP") + 86400
        # The write and its retry after making the directory are both refused once the file is open.
        core.refuseFileWrites(2)
        with pytest.raises(RuntimeError, match="^Write error!$"):
            manager.setPropertyValue("PRESET_1_TIMESTAMP", stamp)
        assert core.cborFile(path) is None
        # A new link knows nothing of what the file held: a field's write names the way out.
        reconnect()
        for _ in range(2):
            with pytest.raises(RuntimeError,
                               match=r"^Unable to read /presets/0/metadata\.cbor! Write PRESET_1_PRESET_ID first\.$"):
                manager.setPropertyValue("PRESET_1_TIMESTAMP", stamp)
        assert core.cborFile(path) is None
        manager.setPropertyValue("PRESET_1_PRESET_ID", identity)
        reconnect()
        assert str(manager.getPropertyValue("PRESET_1_PRESET_ID")) == str(identity)
        manager.setPropertyValue("PRESET_1_TIMESTAMP", stamp)
        assert json.loads(core.cborFile(path))["timestamp_ms"] == stamp * 1000
        assert manager.getPropertyValue("PRESET_1_TIMESTAMP") == stamp
    finally:
        manager.disconnect()
        core.stop()


@pytest.mark.parametrize("locked", [False, True], ids=["unlocked", "locked"])
def test_the_first_frame_rate_write_after_a_connect_reads_the_lock(locked):
    article = "ZOZ1280-N-P-H34-9"
    memory = {ARTICLE_NUMBER_ZOZ1280: text(article), FPS_LOCK["zoz1280"]: word(int(locked))}
    with connected("zoz1280", memory=memory) as (manager, core):
        if locked:
            with pytest.raises(RuntimeError, match="^Cannot set higher framerate while lock is active!$"):
                manager.setPropertyValue("MAX_FRAMERATE_CURRENT", zirude.Framerate.FPS_30)
            assert core.peek(ARTICLE_NUMBER_ZOZ1280, 32) == text(article)
        else:
            manager.setPropertyValue("MAX_FRAMERATE_CURRENT", zirude.Framerate.FPS_30)
            assert core.peek(ARTICLE_NUMBER_ZOZ1280, 32) == text("ZOZ1280-N-P-H34-30")


PALETTE_INDEX = {"dod640": 0x200, "red640a2": 0x200, "zoz1280": 0x20C}
GAMMA_CORRECTION = {"dod640": 0x634, "red640a2": 0x634, "zoz1280": 0x72C}
# name: a value to store first, its register per model, the type name of the property
NUMBERS = {"PALETTE_INDEX_CURRENT": (5, PALETTE_INDEX, "unsigned"),
           "GAMMA_CORRECTION_CURRENT": (1.5, GAMMA_CORRECTION, "double")}


class FailingNumber:
    """A number whose conversion (__index__ for an integer, __float__ for a real) raises the error."""

    def __init__(self, error):
        self.error = error

    def __index__(self):
        raise self.error

    def __float__(self):
        raise self.error


# An invalid value is "Invalid value type"; an interrupt or an exit reaches the caller as itself.
CONVERSION_FAILURES = {
    "invalid": (ValueError("no number"), RuntimeError, r"^Invalid value type \(expected type: {}\)$"),
    "interrupt": (KeyboardInterrupt(), KeyboardInterrupt, ""),
    "exit": (SystemExit(3), SystemExit, ""),
}


@pytest.mark.parametrize("failure", sorted(CONVERSION_FAILURES))
@pytest.mark.parametrize("model", sorted(PALETTE_INDEX))
def test_a_value_whose_conversion_fails_leaves_the_core_as_it_was(model, failure):
    error, raised, message = CONVERSION_FAILURES[failure]
    with connected(model) as (manager, core):
        for name, (value, registers, type_name) in NUMBERS.items():
            manager.setPropertyValue(name, value)
            stored = core.peek(registers[model], 4)
            for write in (manager.setPropertyValue, manager.setPropertyValueAndConfirm):
                with pytest.raises(raised, match=message.format(type_name)):
                    write(name, FailingNumber(error))
                assert core.peek(registers[model], 4) == stored
            assert manager.getPropertyValue(name) == value


def test_an_interrupt_in_a_number_of_a_list_reaches_the_caller():
    core = zirude_testing.ThreadedSimCore("dod640")
    core.servePresets640(PRESETS_640[:1])
    manager = zirude.CoreManager()
    try:
        zirude_testing.attachUart(manager, core.port, MODEL_INDEX["dod640"])
        matrix = manager.getPropertyValue("PRESET_1_GAIN_MATRIX")
        with pytest.raises(KeyboardInterrupt):
            manager.setPropertyValue("PRESET_1_GAIN_MATRIX", [FailingNumber(KeyboardInterrupt())] + matrix[1:])
        with pytest.raises(RuntimeError, match=r"^Invalid value type \(expected type: List_float\)$"):
            manager.setPropertyValue("PRESET_1_GAIN_MATRIX", [FailingNumber(ValueError("no number"))] + matrix[1:])
        assert manager.getPropertyValue("PRESET_1_GAIN_MATRIX") == matrix
    finally:
        manager.disconnect()
        core.stop()


@pytest.mark.parametrize("model", MODELS_640)
def test_a_value_that_was_never_constructed_is_refused_before_anything_is_written(model):
    with connected(model, admin=True) as (manager, core):
        regions = PALETTES_640 + [(DEAD_PIXELS_640, 16), (DEAD_PIXEL_REPLACEMENTS_640, 16)]
        stored = [core.peek(*region) for region in regions]
        for name, cls in [("PALETTE_FACTORY_2_CURRENT", zirude.Palette), ("DEAD_PIXELS_CURRENT", zirude.DeadPixels)]:
            for write in (manager.setPropertyValue, manager.setPropertyValueAndConfirm):
                with pytest.raises(TypeError, match=f"^{cls.__name__} object was never constructed: "):
                    write(name, cls.__new__(cls))
        assert [core.peek(*region) for region in regions] == stored


@pytest.mark.parametrize("model", sorted(PALETTE_INDEX))
@pytest.mark.parametrize("silent, error", [
    # Three unanswered requests in a row mark the link lost, and the fourth attempt is answered: the
    # call would succeed, and fails with the loss instead.
    (3, "Connection lost!"),
    # Five reach the retry limit: the call fails with the limit's own error.
    (5, "Too many errors!"),
])
def test_a_core_gone_silent_fails_the_call_and_a_later_write_reaches_nothing(model, silent, error):
    with connected(model) as (manager, core):
        manager.setPropertyValue("PALETTE_INDEX_CURRENT", 5)
        # The serial link waits in real time: each silent request takes its request deadline.
        core.fallSilent(silent)
        with pytest.raises(RuntimeError, match=f"^{error}$"):
            manager.isCameraNotReady()
        with pytest.raises(RuntimeError, match="^Unable to read - no connection!$"):
            manager.getPropertyValue("PALETTE_INDEX_CURRENT")
        with pytest.raises(RuntimeError, match="^Unable to write - no connection!$"):
            manager.setPropertyValue("PALETTE_INDEX_CURRENT", 7)
        assert core.peek(PALETTE_INDEX[model], 4) == word(5)
        manager.connectUart(core.port)
        assert manager.getPropertyValue("PALETTE_INDEX_CURRENT") == 5
