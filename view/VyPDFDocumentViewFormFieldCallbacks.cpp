// The form-fill environment's dialogs, sounds, timers, page lookups and
// navigation, served by the document view it is bound to.
#include "VyPDFDocumentViewFormField.h"

#include "VyApplication.h"
#include "VyMessageBox.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFEngineAccess.h"
#include "VyPDFFileWriter.h"
#include "VyPDFFormSender.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFScriptPrinter.h"
#include "VyUserPrompts.h"
#include "fpdf_save.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cstring>

namespace {

// Text of the engine: UTF-16, terminated.
QString wideText(FPDF_WIDESTRING p_text)
{
    if (!p_text)
        return QString();
    // The length is counted in UTF-16 code units, so a character outside the basic plane counts as
    // two. The cap of 1 << 24 (16,777,216) units ends the scan when no terminator turns up.
    int n = 0;
    while (p_text[n] && n < (1 << 24))
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(p_text), n);
}

// Copies at most p_length bytes of p_bytes into p_buffer; the full length.
int copyOut(const QByteArray &p_bytes, void *p_buffer, int p_length)
{
    // A short buffer gets a cut copy, while the full length is returned so that the caller can
    // tell. "form.pdf" with its zero byte is 9 bytes: a buffer of 5 receives "form." without a
    // terminator, and the result is 9. A null buffer or a length of 0 copies nothing and just asks
    // for the size.
    if (p_buffer && p_length > 0 && !p_bytes.isEmpty())
        std::memcpy(p_buffer, p_bytes.constData(), size_t(std::min(p_length, int(p_bytes.size()))));
    return int(p_bytes.size());
}

// UTF-8 with one terminating zero byte.
QByteArray terminatedUtf8(const QString &p_text)
{
    QByteArray bytes = p_text.toUtf8();
    // QByteArray's own hidden terminator is not part of size(), so the zero byte is appended
    // explicitly; otherwise copyOut would neither copy nor count it.
    bytes.append('\0');
    return bytes;
}

} // namespace

int VyPDFDocumentViewFormField::jsAppAlert(FPDF_WIDESTRING p_message, FPDF_WIDESTRING p_title, int p_buttonType,
                                           int p_iconType)
{
    // Both blockers live until the function returns, and so through the whole modal dialog.
    // timerEvent drops its ticks while the library reports the pump as blocked, so no timer
    // callback enters the engine under an open dialog.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    if (!m_view)
        return 0;
    // Indexed by the engine's button type: 2 shows Yes and No, and a type outside 0-3, such as 7,
    // falls back to a lone Ok. The order of the entries is therefore fixed, as it is for the icons
    // below.
    static const int buttons[] = {VyMessageBox::Ok, VyMessageBox::Ok | VyMessageBox::Cancel,
                                  VyMessageBox::Yes | VyMessageBox::No,
                                  VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel};
    static const int icons[] = {VyMessageBox::Error, VyMessageBox::Warning, VyMessageBox::Question,
                                VyMessageBox::Information};
    const int shown = p_buttonType >= 0 && p_buttonType <= 3 ? buttons[p_buttonType] : VyMessageBox::Ok;
    const int icon = p_iconType >= 0 && p_iconType <= 3 ? icons[p_iconType] : VyMessageBox::None;
    // The result is translated to the engine's own numbering, in which No (3) comes before Yes
    // (4). Any other result of the box counts as no answer and gives 0.
    switch (VyMessageBox::exec(m_view->window(), wideText(p_title), wideText(p_message), shown, icon)) {
    case VyMessageBox::Ok:
        return 1;
    case VyMessageBox::Cancel:
        return 2;
    case VyMessageBox::No:
        return 3;
    case VyMessageBox::Yes:
        return 4;
    default:
        return 0;
    }
}

void VyPDFDocumentViewFormField::jsAppBeep(int p_type)
{
    // Indexed by the engine's beep type; types outside 0-4 stay silent.
    static const int sounds[] = {VyApplication::SoundError, VyApplication::SoundWarning, VyApplication::SoundQuestion,
                                 VyApplication::SoundInformation, VyApplication::SoundDefault};
    VyApplication *app = VyApplication::instance();
    if (app && p_type >= 0 && p_type <= 4)
        app->playSound(sounds[p_type]);
}

int VyPDFDocumentViewFormField::jsAppResponse(FPDF_WIDESTRING p_question, FPDF_WIDESTRING p_title,
                                              FPDF_WIDESTRING p_default, FPDF_WIDESTRING p_label, FPDF_BOOL p_password,
                                              void *p_buffer, int p_length)
{
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    if (!m_view)
        return 0;
    QString text = wideText(p_question);
    const QString label = wideText(p_label);
    // The input box has no separate place for a label, so it is put below the question: "Your
    // name?" with the label "Name" becomes "Your name?", an empty line and "Name:".
    if (!label.isEmpty())
        text += QStringLiteral("\n\n") + label + QLatin1Char(':');
    const VyMessageInputResult answer =
            VyMessageInputBox::exec(m_view->window(), wideText(p_title), text, wideText(p_default), false, 3, 2048,
                                    Qt::PlainText, p_password != 0, false);
    if (answer.cancelled)
        return 0;
    // The answer goes back as raw UTF-16, two bytes per code unit and without a terminator, so
    // "Hi" returns 4. The returned length is in bytes, and an empty answer gives 0 just as a
    // cancelled one does.
    const QByteArray bytes(reinterpret_cast<const char *>(answer.text.utf16()), answer.text.size() * 2);
    return copyOut(bytes, p_buffer, p_length);
}

int VyPDFDocumentViewFormField::jsDocGetFilePath(void *p_buffer, int p_length)
{
    // Scripts learn the file's name, not the folders it lies in.
    if (!document())
        return 0;
    return copyOut(terminatedUtf8(QFileInfo(document()->filePath()).fileName()), p_buffer, p_length);
}

void VyPDFDocumentViewFormField::jsDocGotoPage(int p_page)
{
    VyPDFDocumentSingleView *single = m_view ? m_view->currentSingleView() : nullptr;
    if (single)
        single->gotoPage(2, p_page, p_page != single->actualPageNr(), true, true);
}

int VyPDFDocumentViewFormField::jsFieldBrowse(void *p_buffer, int p_length)
{
    if (!m_view)
        return 0;
    // Held while the file dialog is open, for the same reason as in jsAppAlert.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    const QString path = VyUserPrompts::openFileName(m_view->window(), QString(), QString(), QString());
    // Unlike jsDocGetFilePath, this passes on the whole path, as the user picked the file for the
    // field. An empty path still yields the single zero byte and the length 1.
    return copyOut(terminatedUtf8(path), p_buffer, p_length);
}

int VyPDFDocumentViewFormField::ffiSetTimer(int p_interval, TimerCallback p_callback)
{
    // The Qt timer id doubles as the engine's timer id, so timerEvent and ffiKillTimer can look
    // the callback up without any mapping. A negative interval becomes 0, and startTimer returns 0
    // when no timer could be started.
    const int id = startTimer(std::max(0, p_interval), Qt::CoarseTimer);
    if (id > 0 && p_callback)
        m_timers.insert(id, p_callback);
    return id;
}

void VyPDFDocumentViewFormField::ffiKillTimer(int p_id)
{
    // Only ids registered by ffiSetTimer are killed, so an unknown id or a second kill has no
    // effect, and timers started elsewhere on this object are left alone.
    if (m_timers.remove(p_id))
        killTimer(p_id);
}

void VyPDFDocumentViewFormField::timerEvent(QTimerEvent *p_event)
{
    VyPDFDocumentFormField::timerEvent(p_event);
    // The callback is copied out of the hash, so it may kill its own timer, and thereby remove its
    // entry, while it runs. Timers that are not the engine's yield null here and are left to the
    // base class.
    const TimerCallback callback = m_timers.value(p_event->timerId());
    // Ticks while fields are edited as objects or a modal wait holds the
    // engine's pump are dropped; the timer keeps running.
    VyPDFLibrary *library = VyPDFLibrary::instance();
    if (!callback || editorActive() || (library && library->isPlatformPumpBlocked()))
        return;
    // This call starts from the event loop and not from inside an engine call, so the engine lock
    // has to be taken here.
    VyPDFEngineLocker locker;
    callback(p_event->timerId());
}

FPDF_SYSTEMTIME VyPDFDocumentViewFormField::ffiGetLocalTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    FPDF_SYSTEMTIME t;
    t.wYear = ushort(now.date().year());
    t.wMonth = ushort(now.date().month());
    t.wDayOfWeek = ushort(now.date().dayOfWeek());
    t.wDay = ushort(now.date().day());
    t.wHour = ushort(now.time().hour());
    t.wMinute = ushort(now.time().minute());
    t.wSecond = ushort(now.time().second());
    t.wMilliseconds = ushort(now.time().msec());
    return t;
}

bool VyPDFDocumentViewFormField::ownDocument(FPDF_DOCUMENT p_document) const
{
    // The null test on p_document matters: without it, a document that has no engine handle would
    // match a null argument.
    return document() && p_document && document()->handle() == p_document;
}

FPDF_PAGE VyPDFDocumentViewFormField::ffiGetPage(FPDF_DOCUMENT p_document, int p_index)
{
    return ownDocument(p_document) ? enginePage(p_index, true) : nullptr;
}

FPDF_PAGE VyPDFDocumentViewFormField::ffiGetCurrentPage(FPDF_DOCUMENT p_document)
{
    VyPDFDocumentSingleView *single = m_view ? m_view->currentSingleView() : nullptr;
    return ownDocument(p_document) && single ? enginePage(single->actualPageNr(), true) : nullptr;
}

void VyPDFDocumentViewFormField::ffiDoGoToAction(int p_page, int p_zoomMode, float *p_parameters, int p_count)
{
    VyPDFDocumentSingleView *single = m_view ? m_view->currentSingleView() : nullptr;
    if (!single)
        return;
    // The parameters are copied into a list of our own, and a null array gives an empty list
    // whatever p_count says. A zoom mode outside 1-8, such as 9, is passed on as 0.
    QList<float> parameters;
    for (int i = 0; p_parameters && i < p_count; ++i)
        parameters << p_parameters[i];
    single->gotoDestination(
            makeDestinationData(p_page, p_zoomMode >= 1 && p_zoomMode <= 8 ? p_zoomMode : 0, parameters));
}

void VyPDFDocumentViewFormField::ffiSetCurrentPage(FPDF_DOCUMENT p_document, int p_page)
{
    // Requests for another document's pages are ignored, since the bound view shows only this
    // environment's document.
    if (ownDocument(p_document))
        jsDocGotoPage(p_page);
}

void VyPDFDocumentViewFormField::ffiGotoURL(FPDF_DOCUMENT p_document, FPDF_WIDESTRING p_url)
{
    // The single view asks before a website opens.
    if (ownDocument(p_document))
        ffiDoURIAction(wideText(p_url).toUtf8().constData());
}

VyPDFFormSender *VyPDFDocumentViewFormField::formSender()
{
    if (!m_formSender)
        m_formSender = new VyPDFFormSender(this);
    // The sender is created on first use and then kept, but its window is set on each call,
    // because the view may have been released or moved to another window since.
    m_formSender->setWindow(m_view ? m_view->window() : nullptr);
    return m_formSender;
}

void VyPDFDocumentViewFormField::jsDocSubmitForm(void *p_data, int p_length, FPDF_WIDESTRING p_url)
{
    if (!m_view)
        return;
    // A deep copy, because the engine's buffer cannot be relied on once this call has returned,
    // and the lambda runs later. The URL is converted here for the same reason.
    const QByteArray data =
            p_data && p_length > 0 ? QByteArray(static_cast<const char *>(p_data), p_length) : QByteArray();
    const QString url = wideText(p_url);
    // The engine holds its lock now: the question and the network wait
    // come once its call has returned.
    QPointer<VyPDFDocumentViewFormField> self = this;
    // The zero timer fires on the next pass of the event loop. By then the view may be gone, so
    // m_view is tested again there.
    QTimer::singleShot(0, this, [self, data, url] {
        if (self && self->m_view)
            self->formSender()->submit(data, url);
    });
}

void VyPDFDocumentViewFormField::jsDocPrint(FPDF_BOOL, int p_start, int p_end, FPDF_BOOL, FPDF_BOOL p_shrinkToFit,
                                            FPDF_BOOL, FPDF_BOOL p_reverse, FPDF_BOOL p_annotations)
{
    // Without a view or a document the count is 0, and the request is dropped by the test below.
    const int count = m_view && document() ? document()->pageCount() : 0;
    if (count <= 0 || m_scriptPrintWaiting || !VyPDFScriptPrinter::installed())
        return;
    VyPDFScriptPrintRequest request;
    // Page numbers are zero-based and forced into the document. With 10 pages, a start of -3
    // becomes 0 and one of 12 becomes 9; an end of -1 or 10 means the last page, 9; an end of 4
    // after a start of 7 is raised to 7, so one page is printed.
    request.firstPage = qBound(0, p_start, count - 1);
    request.lastPage = p_end < 0 || p_end >= count ? count - 1 : qMax(p_end, request.firstPage);
    request.reversed = p_reverse != 0;
    request.annotations = p_annotations != 0;
    request.shrinkToFit = p_shrinkToFit != 0;
    // Printing waits for the print thread, which needs the engine lock the
    // engine holds now: the dialog comes once its call has returned.
    m_scriptPrintWaiting = true;
    QPointer<VyPDFDocumentViewFormField> self = this;
    QTimer::singleShot(0, this, [self, request] {
        if (!self)
            return;
        // Looked up again, because the printer may have been uninstalled between the request and
        // this call.
        VyPDFScriptPrinter *printer = VyPDFScriptPrinter::installed();
        if (self->m_view && printer)
            printer->print(self->m_view, request);
        // print() may run a dialog with its own event loop, during which this object can be
        // destroyed, hence the second test. The flag is cleared only now, so requests made while
        // printing are dropped as well.
        if (self)
            self->m_scriptPrintWaiting = false;
    });
}

void VyPDFDocumentViewFormField::jsDocMail(void *p_data, int p_length, FPDF_BOOL p_withUserInterface,
                                           FPDF_WIDESTRING p_to, FPDF_WIDESTRING p_subject, FPDF_WIDESTRING p_cc,
                                           FPDF_WIDESTRING p_bcc, FPDF_WIDESTRING p_message)
{
    if (!m_view || !document() || !document()->handle())
        return;
    QByteArray data;
    if (p_data && p_length > 0) {
        data = QByteArray(static_cast<const char *>(p_data), p_length);
    } else {
        // Without form data the whole document goes, as it is now.
        VyPDFMemWriter writer;
        VyPDFEngineLocker locker;
        // The bytes are copied out of the writer, which goes out of scope at the end of this
        // block. Only a result of 1, the engine's sign of success, is taken.
        if (writer.isValid() && FPDF_SaveAsCopy(document()->handle(), &writer, 0) == 1 && writer.data())
            data = QByteArray(writer.data(), int(writer.size()));
    }
    const QString name = m_view->title(false, false, false);
    const bool withUserInterface = p_withUserInterface != 0;
    // The engine's strings are converted before the timer is started; the lambda captures these
    // copies and none of the engine's pointers.
    const QString to = wideText(p_to), subject = wideText(p_subject), cc = wideText(p_cc), bcc = wideText(p_bcc),
                  message = wideText(p_message);
    QPointer<VyPDFDocumentViewFormField> self = this;
    QTimer::singleShot(0, this, [=] {
        if (self && self->m_view)
            self->formSender()->mail(data, name, withUserInterface, to, subject, cc, bcc, message);
    });
}
