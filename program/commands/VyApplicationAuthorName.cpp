/*
 * Connects the annotation code to the application: the installed provider asks the application
 * object for its user name on each call and answers an empty string when there is no such object.
 */
#include "VyApplicationAuthorName.h"

#include "VyApplication.h"
#include "VyPDFAnnotationHelper.h"

namespace {

class ApplicationAuthorName : public VyPDFAuthorNameProvider
{
public:
    QString authorName() const override
    {
        const VyApplication *application = VyApplication::instance();
        return application ? application->userName() : QString();
    }
};

} // namespace

namespace VyApplicationAuthorName {

void install()
{
    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<ApplicationAuthorName>());
}

} // namespace VyApplicationAuthorName
