#pragma once
// A false-colour palette for Python: a name and 256 RGB colours with the YCbCr table derived from
// them. A plain value around qvnlib::Palette, which does the derivation and the file work.

#include <string>

#include "python/instance_guard.h"
#include "qvnlib/palette.h"

namespace python {

class Palette {
public:
    Palette(const std::string& name, const qvnlib::Palette::Table& rgb) : palette_(name, rgb) {}
    explicit Palette(const qvnlib::Palette& palette) : palette_(palette) {}

    const std::string& getName() const { return palette_.getName(); }
    void setName(const std::string& name) { palette_.setName(name); }
    const qvnlib::Palette::Table& getRgb() const { return palette_.getRgb(); }
    const qvnlib::Palette::Table& getYCbCr() const { return palette_.getYCbCr(); }
    // A palette file, named after the file; std::runtime_error "Read failed." when the file is missing
    // or is not 256 lines of three values 0..255.
    static Palette load(const std::string& path);
    // std::runtime_error "Save failed." when the file cannot be written.
    void save(const std::string& path) const;

    const qvnlib::Palette& paletteData() const { return palette_; }

    static void registerWrapper(const pybind11::module_& module);

private:
    qvnlib::Palette palette_;
};

} // namespace python
