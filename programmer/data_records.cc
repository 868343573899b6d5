/*
 * Keeps numeric constants as labelled lines of text and parses them one item at a time. A
 * RecordReader remembers a record and a place in its text; position() sets both, and read_number()
 * moves them on, so a run of reads passes from one record into the next without a new position().
 */
#include "programmer/data_records.h"

#include "runtime/errors.h"
#include "runtime/number_text.h"

namespace pwtune {

namespace {
// Each text begins with a blank; the probe's records also end with blanks.
constexpr DataRecord records[] = {
    {484, " 648,608,562,523,505,480,445,426,382,363,343,324,317,301,284,273"},
    {485, " 253,240,227,217,211,203,192,183,165,158,148,135,125,107,85,56"},
    {965, " &H55  "},
    {966, " &H8B, &HEC  "},
    {967, " &HBA, &H02, &H02  "},
    {968, " &HB4, &H01  "},
    {969, " &HB0, &H01  "},
    {970, " &HFA  "},
    {971, " &HB9, &H00, &H01  "},
    {972, " &HEE  "},
    {973, " &HEB, &H00  "},
    {974, " &HBA,01,02  "},
    {975, " &HEC  "},
    {976, " &H84, &HE0  "},
    {977, " &HE0, &HFB  "},
    {978, " &HFB  "},
    {979, " &HF7, &HD9  "},
    {980, " &H81, &HC1  "},
    {981, " &H00, &H01  "},
    {982, " &H8B, &H5E, &H06  "},
    {983, " &H89, &H0F  "},
    {984, " &H5D  "},
    {985, " &HCA, &H02, &H00  "},
};
}  // namespace

std::span<const DataRecord> program_records() {
    return records;
}

void RecordReader::position(std::uint16_t label) {
    // Relies on ascending labels. Label 486 stops at record 965; a label above 985 goes past the
    // end, and the next read raises the out of data error.
    record_ = 0;
    while (record_ < records_.size() && records_[record_].label < label) ++record_;
    place_ = 0;
}

pw::Number RecordReader::read_number() {
    // Around an item: the blanks that reading skips before a number.
    auto skip_blanks = [this] {
        if (record_ >= records_.size()) return;
        std::string_view text = records_[record_].text;
        while (place_ < text.size() && pw::is_blank_before_number(text[place_])) ++place_;
    };
    skip_blanks();
    if (record_ >= records_.size()) pw::raise_error(pw::error::out_of_data);

    std::string_view text = records_[record_].text;
    pw::ParsedNumber item = pw::parse_number_prefix(text.substr(place_));
    pw::Number value = pw::Extended(item.value);
    place_ += item.length;

    // Blanks after an item go first, so that a record ending in blanks counts as finished and not
    // as a syntax error.
    skip_blanks();
    if (place_ < text.size() && text[place_] == ',') {
        // In record 484 the item 648 ends at offset 4, on its comma, and the next read starts at
        // 5.
        ++place_;
    } else if (place_ >= text.size()) {
        ++record_;
        place_ = 0;
    } else {
        pw::raise_error(pw::error::syntax_error);
    }
    return value;
}

RecordReader& program_reader() {
    // One static reader keeps its position between calls, and also between runs in the same
    // process, until restore_data moves it.
    static RecordReader reader(records);
    return reader;
}

}  // namespace pwtune
