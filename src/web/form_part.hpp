#pragma once
// The first part of a multipart/form-data body, as a browser's file upload sends it: its
// declared type and its bytes, viewed inside the body. Pure functions.

#include <optional>
#include <string_view>

namespace vemra::web {

struct FormPart {
  std::string_view type;  // the part's Content-Type value; empty when it declares none
  std::string_view bytes;
};

// The boundary of a "multipart/form-data; boundary=..." type (quoted or not); none for any other
// type or one without a boundary.
std::optional<std::string_view> formBoundary(std::string_view contentType);

// The first part of body framed by boundary; none when the framing is broken (no opening
// delimiter, a header without its blank line, no delimiter after the part).
std::optional<FormPart> firstFormPart(std::string_view body, std::string_view boundary);

}  // namespace vemra::web
