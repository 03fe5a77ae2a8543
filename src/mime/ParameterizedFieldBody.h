// The field bodies that end in parameters (Content-Type, Content-Disposition):
// a leading token (or type "/" subtype) and a list of parameters.
//
// Use: through MediaType or DispositionType. numParameters() / parameterAt()
// give the parameters as written, RFC 2231 sections included;
// parameterValue() gives the decoded value of one name (sections joined,
// percent-decoding done, a charset presented as one RFC 2047 encoded word).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "mime/FieldBody.h"
#include "mime/Parameter.h"

namespace mime {

class ParameterizedFieldBody : public FieldBody {
public:
    ~ParameterizedFieldBody() override;

    int numParameters() const { return static_cast<int>(m_parameters.size()); }
    Parameter& parameterAt(int index) { return *m_parameters[static_cast<size_t>(index)]; }
    const Parameter& parameterAt(int index) const {
        return *m_parameters[static_cast<size_t>(index)];
    }
    // Appends a parameter (ownership passes to the field body).
    void addParameter(std::unique_ptr<Parameter> parameter);
    void addParameter(Parameter* parameter);
    std::unique_ptr<Parameter> removeParameterAt(int index);

    // The value of the parameter `name` (ASCII case ignored). RFC 2231
    // sections and the extended form win over a plain parameter of the same
    // name; a value that names a charset comes back as "=?charset?B?...?=" so
    // that it decodes like an RFC 2047 word. Empty when absent.
    String parameterValue(std::string_view name) const;
    // Every value the parameter `name` might have, in the order a reader would
    // try them: the RFC 2231 form (decoded bytes, no encoded word), then each
    // plain one as written without its quotes (folds kept). Used for boundaries.
    std::vector<String> parameterValues(std::string_view name) const;
    // Sets the parameter `name` to `value` (replacing every parameter and
    // RFC 2231 section of that name; quoted when needed).
    void setParameter(std::string_view name, std::string_view value);
    bool hasParameter(std::string_view name) const;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    ParameterizedFieldBody();
    // Parses the parameters that follow position `from` of the text.
    void parseParameters(size_t from);
    void clearParameters() { m_parameters.clear(); }
    // Writes "; a=b" for every parameter with a name.
    void writeParameters(String& out) const;
    void assembleChildren() override;

private:
    std::vector<std::unique_ptr<Parameter>> m_parameters;
};

}  // namespace mime
