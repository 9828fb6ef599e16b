// Plain normalisations under which two values that differ byte for byte
// are what their writers meant as one: the tool compares values exactly,
// so a key typed "007" in one file and "7" in another joins nothing. The
// forms only look at values; none changes how a value is read or joined.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace natjoin {

// Each form undoes one kind of difference. The order is the one in which
// a difference is named when several forms would undo it.
enum class KeyForm {
  invisible,     // characters that cannot be seen (text/invisible.h) removed
  blanks,        // the blanks and tabs left in a value removed
  composition,   // accented letters written decomposed, as macOS writes them
  lookAlike,     // o and u with tilde or circumflex as those with double acute
  punctuation,   // dashes, typographic quotes and ligatures as plain ASCII
  encoding,      // a value not in UTF-8 read as Windows-1250
  letterCase,    // letters small, accented Latin letters too
  leadingZeros,  // a number without a leading "+" and leading zeros
  kinds,         // not a form: how many there are
};

// The value under `form`; the forms of two values are equal when the
// difference is one the form undoes.
//   keyForm("007", KeyForm::leadingZeros) == keyForm("+7", KeyForm::leadingZeros)
//   keyForm("\xC3\xA9", KeyForm::composition) == keyForm("e\xCC\x81", KeyForm::composition)
std::string keyForm(std::string_view value, KeyForm form);

// The forms under which `value` may read otherwise, as bits (1 << form):
// a quick look at its bytes, so that no form is made where none can
// change a value.
//   formsThatMayChange("12") == 0;  formsThatMayChange("012") == 1 << leadingZeros
uint32_t formsThatMayChange(std::string_view value);

// A column name as its writer may think it equal to another: small
// letters, no accents, nothing that cannot be seen.
//   nameForm("\xC3\x89v") == nameForm("ev")
std::string nameForm(std::string_view name);

}  // namespace natjoin
