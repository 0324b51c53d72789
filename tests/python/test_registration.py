# The registration guard and the translation of failed results, through the test-only module.
import pytest

import zirude
import zirude_testing


def test_registering_again_under_the_same_name_changes_nothing():
    before = zirude.ResetTrigger
    zirude_testing.registerResetTrigger(zirude, "ResetTrigger")
    assert zirude.ResetTrigger is before
    assert zirude.SOFTWARE_RESET is before.SOFTWARE_RESET


def test_registering_under_another_name_fails():
    with pytest.raises(RuntimeError) as raised:
        zirude_testing.registerResetTrigger(zirude, "Manager")
    assert str(raised.value) == (
        'Type `core::ResetTrigger::Item` already registered in pybind as "ResetTrigger", not "Manager"!')
    assert not hasattr(zirude, "Manager")


def test_a_failed_registration_of_an_unbound_type_reports_the_lookup():
    with pytest.raises(RuntimeError, match="^pybind11::detail::get_type_info: unable to find type info for "):
        zirude_testing.registerNeverBound("NeverBound")


def test_failed_result_raises_its_message_alone():
    zirude_testing.checkResult("", "ignored")
    with pytest.raises(RuntimeError) as raised:
        zirude_testing.checkResult("Connect failed.", "port /dev/ttyUSB0 busy")
    assert str(raised.value) == "Connect failed."
