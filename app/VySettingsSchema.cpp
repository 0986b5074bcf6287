/*
 * Declares the stored preferences as one table and finds a row by its key. The rows are turned
 * into structs by entry(), which derives each value type from the default. The table is built on
 * the first call of vySettingsSchema(); g_schema makes that call during static initialisation if
 * no other initialiser has made it already. Lookups go through a hash from key to row number,
 * built at the first lookup, and yield pointers into that same table, which nothing changes
 * afterwards. Bounds are only recorded here: these functions neither clamp nor reject a value.
 */
#include "VySettingsSchema.h"

#include <QHash>

namespace {

// Shorthands for the flags column, which is a bit mask: Dialog is 0x1 and DialogDefaults is 0x1 |
// 0x2 = 0x3. A row marked Internal has neither bit, so the dialog neither edits nor restores it.
enum : int {
    Internal = 0,
    Dialog = VySettingsSchemaEntry::EditedInDialog,
    DialogDefaults = VySettingsSchemaEntry::EditedInDialog | VySettingsSchemaEntry::RestoredByDialog
};

// Bounds left out stay invalid QVariants, which stand for "no bound". A minimum can be given
// without a maximum, but not the other way round unless an invalid QVariant is passed as the
// minimum.
VySettingsSchemaEntry entry(const char *p_key, int p_flags, const QVariant &p_default,
                            const QVariant &p_minimum = QVariant(), const QVariant &p_maximum = QVariant())
{
    VySettingsSchemaEntry e;
    e.key = QString::fromLatin1(p_key);
    e.flags = p_flags;
    // The type is not stated separately, so the literal in the row decides it: 1 declares an int,
    // 1.0 a double and true a bool. Changing a default from 1.0 to 1 would therefore change the
    // declared type of the key.
    e.type = p_default.userType();
    e.defaultValue = p_default;
    e.minimum = p_minimum;
    e.maximum = p_maximum;
    return e;
}

// Wraps a text default so that entry() records the string type for it. The bytes are read as
// Latin-1, one character per byte, so a UTF-8 literal with characters beyond ASCII would come out
// garbled.
QVariant str(const char *p_text)
{
    return QVariant(QString::fromLatin1(p_text));
}

QVector<VySettingsSchemaEntry> buildSchema()
{
    const QVariant emptyString = QVariant(QString(QLatin1String("")));
    // Columns are key, flags, default, minimum, maximum. The row "view/page_gap", for example,
    // becomes an int with default 10 and bounds 1 to 99, while "print/user_scale" is a double with
    // default 1.0, minimum 0.0 and no maximum. The language code is the one row with Dialog alone:
    // it is edited in the dialog but left out of its restoring of defaults. Keys have to match the
    // strings used by callers letter for letter, as sizeWindow() does with "window/rel_width".
    return {
            entry("user/custom_username", DialogDefaults, emptyString),
            entry("user/username_type", DialogDefaults, 0, 0, 1),
            entry("language/code", Dialog, emptyString),
            entry("view/mode/count_max_multi_pages_per_row", DialogDefaults, 2, 2, 99),
            entry("view/page_gap", DialogDefaults, 10, 1, 99),
            entry("view/render_async", DialogDefaults, true),
            entry("view/menu_visibility/top_side_main_menu", DialogDefaults, true),
            entry("view/menu_visibility/top_side_main_menu_tab_name", DialogDefaults, str("view")),
            entry("view/menu_visibility/left_side_menu", DialogDefaults, true),
            entry("view/menu_visibility/left_side_menu_tab_name", DialogDefaults, str("pages")),
            entry("view/menu_visibility/right_side_menu", DialogDefaults, true),
            entry("view/menu_visibility/right_side_menu_tab_name", DialogDefaults, str("quick")),
            // The width of the right-hand side area the user chose by its
            // handle; 0: as wide as the panel shown asks.
            entry("view/menu_visibility/right_side_menu_width", Internal, 0, 0, 4000),
            entry("view/default_view_mode", DialogDefaults, 0, 0, 5),
            entry("view/default_zoom", DialogDefaults, 1, 0, 3),
            entry("view/text_select_toolbar/enabled", DialogDefaults, true),
            entry("view/text_select_toolbar/buttons", DialogDefaults, 449),
            entry("measure/unit", DialogDefaults, 1, 0, 5),
            entry("security/uri_action", DialogDefaults, 0, 0, 2),
            entry("security/launch_action", DialogDefaults, 0, 0, 2),
            entry("security/named_action", DialogDefaults, 0, 0, 2),
            entry("security/goto_action", DialogDefaults, 1, 0, 2),
            entry("security/remote_goto_action", DialogDefaults, 0, 0, 2),
            entry("security/reset_form_action", DialogDefaults, 0, 0, 2),
            entry("security/javascript", DialogDefaults, 0, 0, 2),
            entry("security/ask_before_send_form_doc_mail", DialogDefaults, true),
            entry("security/ask_before_submit_form_data_to_url", DialogDefaults, true),
            entry("sidemenu/pages/edit_mode_on_by_default", DialogDefaults, false),
            entry("window/maximized", Internal, true),
            entry("window/rel_width", Internal, 0.7),
            entry("window/rel_height", Internal, 0.7),
            entry("search/match_whole_words", Internal, false),
            entry("search/match_case", Internal, false),
            entry("search/search_doc_text", Internal, true),
            entry("search/search_annot_text", Internal, false),
            entry("quick_access/cmd_ids", Internal, str("200102;203000;700;206000;900")),
            entry("font/extra_font_dirs", DialogDefaults, emptyString),
            entry("msg_overlay/unsupported_feature_reporting/show", DialogDefaults, true),
            entry("msg_overlay/doc_view_msg/xfa_only_visualize/show", DialogDefaults, true),
            entry("msg_overlay/doc_view_msg/acroform_highlighted_fields_hint/show", DialogDefaults, true),
            entry("twain/use_64bit", DialogDefaults, false),
            entry("warnings/show_blackening_no_undo_info", DialogDefaults, true),
            entry("doc_history/list", Internal, emptyString),
            entry("print/page_range_type", Internal, 0, 0, 2),
            entry("print/custom_page_ranges", Internal, str("1")),
            entry("print/page_range_subset", Internal, 0, 0, 2),
            entry("print/page_order_reversed", Internal, false),
            entry("print/page_orientation_mode", Internal, 0, 0, 2),
            entry("print/contents", Internal, 3),
            entry("print/auto_center", Internal, true),
            entry("print/auto_rotate", Internal, true),
            entry("print/area", Internal, 1, 0, 2),
            entry("print/marging_left", Internal, 0.0, 0.0),
            entry("print/marging_right", Internal, 0.0, 0.0),
            entry("print/marging_top", Internal, 0.0, 0.0),
            entry("print/marging_bottom", Internal, 0.0, 0.0),
            entry("print/scale_mode", Internal, 2, 0, 3),
            entry("print/user_scale", Internal, 1.0, 0.0),
            entry("print/count_copies", Internal, 1, 1, 1000000),
            entry("print/copies_interleaved", Internal, false),
            entry("print/printer_name", Internal, emptyString),
            entry("print/paper_size", Internal, emptyString),
            entry("print/resolution", Internal, -1),
            entry("print/color_mode", Internal, -1),
            entry("landing_page/last_files_visible", Internal, true),
            entry("landing_page/extras_visible", Internal, true),
            entry("extras/pdf_file_size_reducer/profile", Internal, str("Default")),
            entry("extras/pdf_file_size_reducer/custom", Internal, QVariant(QByteArray())),
            entry("extras/pdf_file_size_reducer/outdir", Internal, emptyString),
            entry("extras/pdf_file_size_reducer/in_as_outdir", Internal, false),
            entry("extras/pdf_file_size_reducer/inplace", Internal, false),
            entry("ocr/params", Internal, emptyString),
    };
}

} // namespace

// The table is a function-local static, so a static initialiser in another source file can call
// this at any moment and still gets a complete list, whatever order the files are initialised in.
const QVector<VySettingsSchemaEntry> &vySettingsSchema()
{
    static const QVector<VySettingsSchemaEntry> schema = buildSchema();
    return schema;
}

namespace {
// Builds the list during static initialisation, before main() runs.
[[maybe_unused]] const QVector<VySettingsSchemaEntry> &g_schema = vySettingsSchema();
} // namespace

// The pointer returned leads into the static table and must not be deleted. It stays valid because
// the vector is const and never grows.
const VySettingsSchemaEntry *vySettingsSchemaEntry(const QString &p_key)
{
    const QVector<VySettingsSchemaEntry> &schema = vySettingsSchema();
    // Built once from the finished table. It stores row numbers rather than copies, so a result is
    // the same object that vySettingsSchema() lists.
    static const QHash<QString, int> index = [&schema] {
        QHash<QString, int> h;
        // Keys must be unique: with a duplicate, insert() would replace the earlier row number and
        // only the later row could be looked up.
        for (int i = 0; i < schema.size(); ++i)
            h.insert(schema.at(i).key, i);
        return h;
    }();
    const auto it = index.constFind(p_key);
    return it == index.constEnd() ? nullptr : &schema.at(*it);
}
