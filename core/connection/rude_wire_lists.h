#pragma once
// The RUDE wire facts, each written once: every request command with its code and the payload it
// accepts, every response status with its code, its text and the device code it carries. The enums of
// RUDEPacket and the tables in rude_tables.h are built from these lists, so a command or a status
// cannot exist without its row.

// X(name, code, payload rule, size, detail of a request whose payload does not fit). The rule compares
// the payload size p with the size: EXACTLY p == size, AT_LEAST p >= size; BUS_WRITE p >= 1 and
// p >= L + 1, BUS_READ p >= 1 and p == L + 2, with L the first payload byte. The detail is filled with
// the payload size and the address field. 0x94 and 0x95 are recognised, but nothing builds or sends
// them.
#define ZIRUDE_RUDE_COMMANDS(X)                                                                                    \
    X(READ, 0x80, EXACTLY, 1, "invalid RUDE - invalid read request data size: {} address: {}")                     \
    X(WRITE, 0x81, AT_LEAST, 1, "invalid RUDE - invalid write request data size: {} address: {}")                  \
    X(FLASH_BURST_START, 0x82, EXACTLY, 4,                                                                         \
      "invalid RUDE - invalid flash burst start request data size: {} address: {}")                                \
    X(FLASH_BURST_END, 0x83, EXACTLY, 0, "invalid RUDE - invalid flash burst end request data size: {} address: {}") \
    X(FILE_OPEN, 0x90, AT_LEAST, 1, "invalid RUDE - invalid file path request data size: {} address: {}")          \
    X(FILE_CLOSE, 0x91, EXACTLY, 0, "invalid RUDE - invalid file request data size: {} address: {}")               \
    X(FILE_READ, 0x92, EXACTLY, 1, "invalid RUDE - invalid file request data size: {} address: {}")                \
    X(FILE_WRITE, 0x93, AT_LEAST, 1, "invalid RUDE - invalid file write request data size: {} address: {}")        \
    X(FILE_RESERVED_94, 0x94, EXACTLY, 1, "invalid RUDE - invalid file request data size: {} address: {}")         \
    X(FILE_RESERVED_95, 0x95, EXACTLY, 0, "invalid RUDE - invalid file request data size: {} address: {}")         \
    X(FILE_REMOVE, 0x96, AT_LEAST, 1, "invalid RUDE - invalid file path request data size: {} address: {}")        \
    X(MAKE_DIRECTORY, 0x97, AT_LEAST, 1, "invalid RUDE - invalid file path request data size: {} address: {}")     \
    X(FILE_SYSTEM_STAT, 0x98, EXACTLY, 0, "invalid RUDE - invalid file request data size: {} address: {}")         \
    X(BUS_WRITE, 0xA0, BUS_WRITE, 1, "invalid RUDE - invalid bus write request data size: {} address: {}")         \
    X(BUS_READ, 0xA1, BUS_READ, 1, "invalid RUDE - invalid bus read request data size: {} address: {}")

// X(name, code, text, device code of ResultDeviceInfo, or NONE for OK). The device code drives the
// caller's retry policy. Status 7 is written with an underscore; every other text separates its words
// with blanks.
#define ZIRUDE_RUDE_STATUSES(X)                                         \
    X(OK, 0, "OK", NONE)                                                \
    X(CAMERA_NOT_READY, 1, "CAMERA NOT READY", BUSY)                    \
    X(UNKNOWN_COMMAND, 2, "UNKNOWN COMMAND", TRANSFER_ERROR)            \
    X(WRONG_CHECKSUM, 3, "WRONG CHECKSUM", TRANSFER_ERROR)              \
    X(WRONG_ADDRESS, 4, "WRONG ADDRESS", WRONG_ADDRESS)                 \
    X(WRONG_ARGUMENT_COUNT, 5, "WRONG ARGUMENT COUNT", TRANSFER_ERROR)  \
    X(FLASH_BURST_ERROR, 6, "FLASH BURST ERROR", TRANSFER_ERROR)        \
    X(OPERATION_UNAVAILABLE, 7, "OPERATION_UNAVAILABLE", OPERATION_UNAVAILABLE) \
    X(INCORRECT_VALUE, 8, "INCORRECT VALUE", INCORRECT_VALUE)           \
    X(BUS_ERROR, 9, "BUS ERROR", OPERATION_UNAVAILABLE)                 \
    X(FILE_ERROR, 10, "FILE ERROR", OPERATION_UNAVAILABLE)              \
    X(FILE_NOT_OPEN, 11, "FILE NOT OPEN", OPERATION_UNAVAILABLE)
