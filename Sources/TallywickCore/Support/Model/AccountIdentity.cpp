// JSON form of an account identity.
#include "Support/Model/AccountIdentity.hpp"

namespace tw {

// Writes an identity's three optional texts as JSON keys and reads them back under the same names,
// in the member order that the aggregate initialisation in decode relies on.
void AccountIdentity::encode(JSONEncoder::KeyedContainer& c) const {
    c.encodeIfPresent("email", email);
    c.encodeIfPresent("organization", organization);
    c.encodeIfPresent("plan", plan);
}

AccountIdentity AccountIdentity::decode(const JSONDecoder::KeyedContainer& c) {
    return AccountIdentity{c.decodeIfPresent<std::string>("email"), c.decodeIfPresent<std::string>("organization"),
                           c.decodeIfPresent<std::string>("plan")};
}

} // namespace tw
