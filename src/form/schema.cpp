/*
 * Holds the form's definition as data: the groups with their fields, and the same fields as one
 * flat list. The lists are built at program start in the order they stand here, LEVELS, then
 * GROUPS, then ALL_FIELDS, and each later one copies from an earlier one, so they must not be
 * reordered. Initialisers of globals in other source files cannot count on them being filled yet.
 * The extern declarations in the header are what make the two const lists visible outside this
 * file.
 */
#include "form/schema.h"

namespace {

// Shared by the three language fields, so that they offer the same levels in the same order. It
// must stay above GROUPS, which copies it while being built.
const QStringList LEVELS = {"流利 Fluent", "良好 Good", "一般 Fair", "不懂 None"};

// Appends the fields group by group, so the flat order is the display order. The result holds
// copies of the specs, not references into groups.
QList<FieldSpec> flatten(const QList<FieldGroup> &groups)
{
    QList<FieldSpec> fields;
    for (const FieldGroup &group : groups)
        fields += group.fields;
    return fields;
}

// Short names that keep the kind column of the table below narrow. Being constexpr, they have
// their values before GROUPS is built.
constexpr FieldKind Line = FieldKind::Line;
constexpr FieldKind Text = FieldKind::Text;
constexpr FieldKind Combo = FieldKind::Combo;
constexpr FieldKind Date = FieldKind::Date;

} // namespace

QString fieldKindName(FieldKind kind)
{
    // There is no default label, which lets compilers warn when a new kind has no case here. The
    // empty return after the switch is reached only by a value that is none of the enumerators.
    switch (kind) {
    case FieldKind::Line:
        return QStringLiteral("line");
    case FieldKind::Text:
        return QStringLiteral("text");
    case FieldKind::Combo:
        return QStringLiteral("combo");
    case FieldKind::Date:
        return QStringLiteral("date");
    }
    return {};
}

// clang-format off
const QList<FieldGroup> GROUPS = {
    {"申请职位 · Job Applied For", {
        {"position",      "申请职位",       "Position Applied",      Line,  true,  {}},
        {"salary",        "期望月薪 (HKD)", "Expected Salary",       Line,  false, {}},
        {"available",     "可到职日期",     "Date Available",        Date,  false, {}},
    }},
    {"个人资料 · Personal Particulars", {
        {"name_cn",       "中文姓名",       "Name in Chinese",       Line,  true,  {}},
        {"name_en",       "英文姓名",       "Name in English",       Line,  true,  {}},
        {"gender",        "性别",           "Gender",                Combo, false, {"男 Male", "女 Female"}},
        {"dob",           "出生日期",       "Date of Birth",         Date,  false, {}},
        {"hkid",          "香港身份证号码", "HKID No.",              Line,  true,  {}},
        {"nationality",   "国籍",           "Nationality",           Line,  false, {}},
        {"marital",       "婚姻状况",       "Marital Status",        Combo, false, {"单身 Single", "已婚 Married"}},
    }},
    {"联络方式 · Contact", {
        {"phone",         "联络电话",       "Contact No.",           Line,  true,  {}},
        {"email",         "电邮地址",       "Email",                 Line,  true,  {}},
        {"address",       "通讯地址",       "Address",               Line,  false, {}},
    }},
    {"教育背景 · Education", {
        {"edu_level",     "最高学历",       "Highest Qualification", Combo, false, {"中学 Secondary", "文凭 Diploma", "副学士 Associate",
                                                                                    "学士 Bachelor", "硕士 Master", "博士 Doctorate"}},
        {"school",        "学校名称",       "Institution",           Line,  false, {}},
        {"major",         "主修科目",       "Major",                 Line,  false, {}},
        {"grad_year",     "毕业年份",       "Year of Graduation",    Line,  false, {}},
    }},
    {"工作经验 · Work Experience", {
        {"company",       "最近公司",       "Company",               Line,  false, {}},
        {"job_title",     "职位",           "Position",              Line,  false, {}},
        {"work_period",   "任职期间",       "Period",                Line,  false, {}},
        {"duties",        "工作职责",       "Duties",                Text,  false, {}},
    }},
    {"语言能力 · Languages", {
        {"lang_canto",    "粤语",           "Cantonese",             Combo, false, LEVELS},
        {"lang_eng",      "英语",           "English",               Combo, false, LEVELS},
        {"lang_mandarin", "普通话",         "Mandarin",              Combo, false, LEVELS},
    }},
    {"其他 · Others", {
        {"skills",        "技能 / 证书",    "Skills / Certificates", Text,  false, {}},
        {"remarks",       "备注",           "Remarks",               Text,  false, {}},
    }},
};
// clang-format on

const QList<FieldSpec> ALL_FIELDS = flatten(GROUPS);

bool holdsEnglishProse(const FieldSpec &field)
{
    // The keys must match those in GROUPS exactly: after renaming a key there but not here, its
    // field would count as prose. Built once, on the first call.
    static const QStringList notProse = {
        QStringLiteral("salary"), QStringLiteral("name_cn"), QStringLiteral("name_en"),   QStringLiteral("hkid"),
        QStringLiteral("phone"),  QStringLiteral("email"),   QStringLiteral("grad_year"),
    };
    // Text boxes count whatever their key, line editors unless listed above, combos and dates not
    // at all: "duties" and "address" give true, "phone" and "gender" false. A new line field
    // therefore counts as prose until its key is added to the list.
    return field.ftype == FieldKind::Text || (field.ftype == FieldKind::Line && !notProse.contains(field.key));
}
