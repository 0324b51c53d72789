# The RUDE packet class of the test-only module: frames built from hand-worked byte vectors, the checks,
# the accessors and their refusals.
import pytest

import zirude
import zirude_testing
from zirude_testing import RUDE_STATUS, RUDEPacket

# Builder call and the frame worked out by hand: A0 | id, command or status, address LSB first, payload
# length, payload, 8-bit sum.
GOLDEN = [
    (lambda: RUDEPacket.createReadRequest(3, 0x10, 4), "A3 80 10 00 00 00 01 04 38"),
    (lambda: RUDEPacket.createWriteRequest(2, 0x12345678, [0xAA, 0xBB]), "A2 81 78 56 34 12 02 AA BB 9E"),
    (lambda: RUDEPacket.createFlashBurstStartRequest(0, 0x1000, 1), "A0 82 00 10 00 00 04 00 00 00 01 37"),
    (lambda: RUDEPacket.createFlashBurstEndRequest(15, 0xFFFFFFFF), "AF 83 FF FF FF FF 00 2E"),
    (lambda: RUDEPacket.createOkResponse(5, 0x20, [1, 2, 3, 4]), "A5 00 20 00 00 00 04 01 02 03 04 D3"),
    (lambda: RUDEPacket.createErrorResponse(1, 0, RUDE_STATUS.WRONG_ADDRESS), "A1 04 00 00 00 00 00 A5"),
    # Only the low 4 bits of the packet id are kept.
    (lambda: RUDEPacket.createFlashBurstEndRequest(18, 0), "A2 83 00 00 00 00 00 25"),
]


@pytest.mark.parametrize("build, expected", GOLDEN)
def test_builders_give_hand_worked_frames(build, expected):
    packet = build()
    data = [int(h, 16) for h in expected.split()]
    assert packet.getPacketData() == data
    assert str(packet) == "".join(f"0x{b:02X} " for b in data)
    assert packet.validate()
    assert packet.getPacketId() == data[0] & 0x0F
    assert packet.getExpectedDataSize() == data[6]
    assert packet.getPayloadData() == data[7:-1]
    assert RUDEPacket(data).getPacketData() == data


def test_request_and_response_checks():
    read = RUDEPacket.createReadRequest(3, 0x10, 4)
    assert read.validateAsRequest() and not read.validateAsResponse(0x10)
    error = RUDEPacket.createErrorResponse(1, 0, RUDE_STATUS.WRONG_ADDRESS)
    assert error.validateAsResponse(0) and not error.validateAsRequest()
    assert not error.validateAsOkResponse(0, 0) and not error.validateAsResponse(4)
    ok = RUDEPacket.createOkResponse(5, 0x20, [1, 2, 3, 4])
    assert ok.validateAsOkResponse(0x20, 4)
    assert not ok.validateAsOkResponse(0x20, 3) and not ok.validateAsOkResponse(0x24, 4)
    # A write request needs at least one data byte.
    assert RUDEPacket.createWriteRequest(0, 0, [7]).validateAsRequest()
    assert not RUDEPacket.createWriteRequest(0, 0, []).validateAsRequest()


def test_oversized_payload_is_kept_whole_but_fails_the_check():
    packet = RUDEPacket.createWriteRequest(0, 0, [1] * 300)
    data = packet.getPacketData()
    assert len(data) == 308 and data[6] == 0x2C
    assert not packet.validate()


def test_broken_checksum_fails_validate_but_keeps_the_header():
    data = RUDEPacket.createReadRequest(3, 0x10, 4).getPacketData()
    data[-1] ^= 0xFF
    packet = RUDEPacket(data)
    assert not packet.validate() and not packet.validateAsRequest()
    assert packet.getExpectedDataSize() == 1


@pytest.mark.parametrize("data", [[], [0xA0, 0x80, 0, 0, 0, 0], [0xB0, 0x80, 0, 0, 0, 0, 1], [0xA0, 0x7F, 0, 0, 0, 0, 0]])
def test_malformed_headers(data):
    packet = RUDEPacket(data)
    assert not packet.validate()
    with pytest.raises(RuntimeError, match=r"^Invalid packet data!$"):
        packet.getExpectedDataSize()


def test_short_packets_refuse_the_accessors_that_need_bytes():
    empty = RUDEPacket([])
    assert str(empty) == ""
    with pytest.raises(IndexError):
        empty.getPacketId()
    for size in (0, 1, 6):
        with pytest.raises(ValueError):
            RUDEPacket([0xA0] * size).getPayloadData()
    assert RUDEPacket([0xA0, 0x80, 0, 0, 0, 0, 0]).getPayloadData() == []


@pytest.mark.parametrize(
    "call",
    [
        lambda: RUDEPacket(b"\xa0\x80"),
        lambda: RUDEPacket("ab"),
        lambda: RUDEPacket([256]),
        lambda: RUDEPacket.createReadRequest(-1, 0, 1),
        lambda: RUDEPacket.createReadRequest(0, 2**32, 1),
        lambda: RUDEPacket.createReadRequest(0, 0, 1.0),
        lambda: RUDEPacket.createErrorResponse(0, 0, 4),
    ],
)
def test_arguments_out_of_range_are_refused(call):
    with pytest.raises(TypeError):
        call()


def test_status_enumeration_and_registration():
    assert [(name, int(member)) for name, member in RUDE_STATUS.__members__.items()] == [
        ("OK", 0), ("CAMERA_NOT_READY", 1), ("UNKNOWN_COMMAND", 2), ("WRONG_CHECKSUM", 3), ("WRONG_ADDRESS", 4),
        ("WRONG_ARGUMENT_COUNT", 5), ("FLASH_BURST_ERROR", 6), ("OPERATION_UNAVAILABLE", 7),
        ("INCORRECT_VALUE", 8), ("BUS_ERROR", 9)]
    assert zirude_testing.WRONG_ADDRESS == RUDE_STATUS.WRONG_ADDRESS
    # The public module leaves the class out, and the class cannot be registered twice.
    assert not hasattr(zirude, "RUDEPacket") and not hasattr(zirude, "RUDE_STATUS")
    with pytest.raises(Exception):
        zirude_testing.registerRudePacket(zirude_testing)
