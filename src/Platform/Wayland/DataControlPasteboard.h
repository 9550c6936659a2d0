#pragma once
// The clipboard of a Wayland session through the compositor's data control protocol
// (zwlr_data_control_manager_v1, which sway and KWin offer): a client without a focused window
// may read and set it there, as the loan of the clipboard around a paste and the rewrite left for
// the user need. It holds one item, so several written items merge into one, the first
// representation of a type winning; types are MIME types, plain text being the system's
// plain-text type. What Quillet set is served from here for as long as it holds the clipboard; a
// loan is marked for clipboard managers to leave out. Another client's contents are read through a
// pipe, bounded in time (Pasteboard's read bounds) and size: an owner that does not answer, or
// never stops, reads as nothing that could be saved. Which process holds the clipboard cannot be
// told on Wayland.
//
// The change count grows once for each change of ours and once each time another client takes
// the clipboard or lets it go; the compositor's echo of a change of ours is not counted again.

#include "Platform/Pasteboard.h"

#include <QSocketNotifier>

#include <map>
#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

class DataControlPasteboard final : public Pasteboard {
public:
    // The clipboard of the compositor at WAYLAND_DISPLAY; null when it cannot be reached or offers
    // no data control.
    static std::unique_ptr<DataControlPasteboard> connect();
    ~DataControlPasteboard() override;
    DataControlPasteboard(const DataControlPasteboard&) = delete;
    DataControlPasteboard& operator=(const DataControlPasteboard&) = delete;

    std::optional<std::vector<PasteboardItem>> contents() override;
    void clearContents() override;
    void writeItems(const std::vector<PasteboardItem>& items) override;
    qint64 changeCount() override { return changes; }
    std::optional<QString> string() override;
    void setString(const QString& text) override;
    void lend(const QString& text, std::vector<PasteboardItem> owed) override;
    std::optional<double> lastLoanRead() override { return lent ? loanRead : std::nullopt; }
    std::optional<qint64> ownerProcessId() override { return std::nullopt; }

private:
    struct Listeners;
    explicit DataControlPasteboard(wl_display* display);

    // Brings what the compositor has told up to date.
    void catchUp();
    void dispatch();
    // The MIME formats held now: ours while we hold the clipboard, else the other owner's.
    QStringList formats();
    // One format of another client's contents, read by `deadline` (seconds on the main queue's
    // clock), which data still arriving moves on up to `latest`.
    std::optional<QByteArray> receive(const QString& format, double deadline, double latest);
    // Makes `contents` the clipboard, or empties it when it is empty.
    void own(std::vector<PasteboardRepresentation> contents);
    void forgetSelection();

    void announced(wl_registry* registry, quint32 name, const char* interface);
    void offered(zwlr_data_control_offer_v1* offer);
    void formatOffered(zwlr_data_control_offer_v1* offer, const char* format);
    void selected(zwlr_data_control_offer_v1* offer);
    void send(zwlr_data_control_source_v1* source, const char* format, int fd);
    void cancelled(zwlr_data_control_source_v1* source);

    wl_display* display;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    // Offers announced and not yet made the clipboard, with their formats.
    std::map<zwlr_data_control_offer_v1*, QStringList> announcedOffers;
    zwlr_data_control_offer_v1* selection = nullptr; // another client's contents, if any
    QStringList selectionFormats;
    zwlr_data_control_source_v1* source = nullptr; // ours, while we hold the clipboard
    std::vector<PasteboardRepresentation> owned;   // what `source` serves
    bool lent = false;                             // `owned` is a loan for one paste
    std::vector<PasteboardRepresentation> owed;    // what the loan stands in for
    std::optional<double> loanRead;
    int echoesDue = 0; // selection events still to come for changes of ours
    qint64 changes = 0;
};
