/*
 * Hands conversion in both directions to RecordJson, which works from the Fields() lists, so a
 * member missing there is not saved.
 */
#include "src/config/Topics.h"

namespace sprout {

RecordJson::Json Topics::ToJson() const {
    return RecordJson::Write(*this);
}

std::string Topics::ToJsonText() const {
    return RecordJson::ToText(*this);
}

Topics Topics::FromJson(const RecordJson::Json& json) {
    return RecordJson::FromJson<Topics>(json);
}

Topics Topics::FromJsonText(std::string_view text) {
    return RecordJson::FromText<Topics>(text);
}

}  // namespace sprout
