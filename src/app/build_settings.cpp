// Build settings: the build passes them as compile definitions of this
// library; the fallbacks keep a stray build honest rather than silent.

#include "app/build_settings.h"

#ifndef TAVZIP_SUPPORT_MAILBOX
#define TAVZIP_SUPPORT_MAILBOX "survey@support.example.com"
#endif
#ifndef TAVZIP_UPLOAD_PAGE
#define TAVZIP_UPLOAD_PAGE "https://survey.example.com/upload?action=tavupload"
#endif
#ifndef TAVZIP_VERSION
#define TAVZIP_VERSION "0.0.0.0"
#endif

namespace tavzip {

const std::string& SupportMailbox() {
    static const std::string value = TAVZIP_SUPPORT_MAILBOX;
    return value;
}

const std::string& UploadPageAddress() {
    static const std::string value = TAVZIP_UPLOAD_PAGE;
    return value;
}

const std::string& ProgramVersion() {
    static const std::string value = TAVZIP_VERSION;
    return value;
}

const std::string& ApplicationTitle() {
    static const std::string value = "TAV Zip";
    return value;
}

}  // namespace tavzip
