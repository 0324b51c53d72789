// How a value adapter judges a candidate (its own check, then the dependency validators folded into one
// verdict), how it judges the value a transaction holds, and the forms for structured values.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/device_words.h"
#include "core/connection/result_device_info.h"
#include "core/properties/composite_validation.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/test_properties.h"

namespace {

using core::ArticleNumber;
using core::ComponentValidator;
using core::OptionalResult;
using core::PropertyId;
using core::PropertyIds;
using core::PropertyValue;
using core::PropertyValueArithmetic;
using core::PropertyValues;
using core::RankedValidationResult;
using core::ValueResult;
using core::VoidResult;
using testing_support::MemoryDevice;
using testing_support::RuleValidator;
using testing_support::Status;
using testing_support::TestAdapter;
using testing_support::TestProperties;

using Verdict = RankedValidationResult;
using Adapter = TestAdapter<unsigned int>;

// The property under test. Its adapter has its own range check of 0..LIMIT, while MAXIMUM is a
// plain word with no check of its own.
const PropertyId CURRENT = PropertyIds::FRAMERATE_CURRENT;
const PropertyId MAXIMUM = PropertyIds::MAX_FRAMERATE_CURRENT;
constexpr unsigned int LIMIT = 100;

// Tolerated verdict with a fixed message and the given name as detail, so a case can tell which
// validator's verdict came out of the fold.
Verdict tolerated(const char* name)
{
    return Verdict::createTolerated("Unusual value!", name);
}

// FRAMERATE_CURRENT (0..100) and MAX_FRAMERATE_CURRENT as plain words of the in-memory core.
class CandidateValidationTest : public ::testing::Test {
protected:
    // Also called again to start a case afresh.
    void SetUp() override
    {
        // Each run builds a new device and property set, so validators attached by earlier cases
        // are gone. requested is cleared for the same reason.
        device = std::make_shared<MemoryDevice>();
        properties = TestProperties::create(device);
        requested.clear();
        // The adapter reads and writes FRAMERATE_CURRENT as the word at 0x10.
        current = std::make_shared<Adapter>(
            CURRENT, testing_support::statusForAll(Status::READ_WRITE), properties->taskCreator(),
            core::connection::AddressRange{0x10, 0x13},
            [](core::connection::IDeviceInterface* d) { return core::connection::readWord(d, 0x10); },
            [](core::connection::IDeviceInterface* d, const unsigned int& v) {
                return core::connection::writeWord(d, 0x10, v);
            });
        // The arithmetic value object gives CURRENT its own check of 0..LIMIT, which decides
        // before any dependency validator is asked.
        properties->addValueAdapter(std::make_shared<PropertyValueArithmetic<unsigned int>>(CURRENT, 0u, LIMIT),
                                    current);
        maximum = properties->addWordProperty(MAXIMUM, 0x20);
        properties->connect(core::DeviceTypeDod640::USER);
        // Records the index of every property the adapter asks to have read, so tests can compare
        // it with MAXIMUM.getIndex().
        current->valueRequested.connect([this](unsigned long long number) { requested.push_back(number); });
    }

    // Attaches one validator per verdict, in order, each watching both properties.
    std::vector<std::shared_ptr<RuleValidator>> attach(const std::vector<Verdict>& verdicts)
    {
        std::vector<std::shared_ptr<RuleValidator>> validators;
        for (const Verdict& verdict : verdicts) {
            // Each validator watches both properties and answers its fixed verdict; its candidates
            // counter tells how often it was asked.
            validators.push_back(std::make_shared<RuleValidator>(std::set{CURRENT, MAXIMUM},
                                                                 properties->getPropertyValues(), nullptr,
                                                                 [verdict] { return verdict; }));
            properties->addDependencyValidator(validators.back());
        }
        return validators;
    }

    void store(PropertyId id, const OptionalResult<unsigned int>& result, const PropertyValues::Transaction& values)
    {
        // The reference cast throws std::bad_cast unless the transaction holds an unsigned value
        // for id. An empty result leaves the value unobtained.
        dynamic_cast<PropertyValue<unsigned int>&>(*values.getValue(id)).setValue(result);
    }

    std::shared_ptr<MemoryDevice> device;
    std::shared_ptr<TestProperties> properties;
    std::shared_ptr<Adapter> current;
    std::shared_ptr<Adapter> maximum;
    std::vector<unsigned long long> requested;
};

TEST_F(CandidateValidationTest, DependencyVerdictsFoldIntoOne)
{
    const Verdict error = Verdict::createError("Invalid combination!", "above the maximum");
    const Verdict notReady = Verdict::createNotReady("maximum unknown");
    // Fold rules shown by the cases: no validators, or only successes, give plain success. The
    // first tolerated verdict is kept over later ones, and not ready replaces a tolerated one. An
    // error is returned at once, and the asked counts show that later validators are not asked.
    const struct {
        const char* name;
        std::vector<Verdict> verdicts;
        Verdict expected;
        std::vector<int> asked;
    } cases[] = {
        {"no validators", {}, Verdict::createOk(), {}},
        // A success that carries a rank still folds into success without one.
        {"all ok", {Verdict::createOk(), Verdict(VoidResult::createOk())}, Verdict::createOk(), {1, 1}},
        {"first tolerated wins", {tolerated("A"), tolerated("B")}, tolerated("A"), {1, 1}},
        {"tolerated after ok", {Verdict::createOk(), tolerated("A")}, tolerated("A"), {1, 1}},
        {"not ready drops tolerated", {tolerated("A"), notReady}, notReady, {1, 1}},
        {"error stops at once", {error, Verdict::createOk()}, error, {1, 0}},
        {"error after tolerated", {tolerated("A"), error, tolerated("B")}, error, {1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a fresh set, so validators and counters do not carry over.
        SetUp();
        const auto validators = attach(c.verdicts);
        const auto open = properties->createTransaction();
        EXPECT_EQ(current->validateValue(50, open.getValuesTransaction()), c.expected);
        for (std::size_t i = 0; i < validators.size(); ++i) {
            EXPECT_EQ(validators[i]->candidates, c.asked[i]) << "validator " << i;
        }
    }
}

TEST_F(CandidateValidationTest, OwnCheckRunsFirstAndAloneDecidesWhenItFails)
{
    const auto validators = attach({Verdict::createOk()});
    {
        const auto open = properties->createTransaction();
        // 101 fails the adapter's own check, which decides alone. The verdict is that error with
        // error rank; no dependency validator runs and nothing is requested.
        const Verdict verdict = current->validateValue(LIMIT + 1, open.getValuesTransaction());
        EXPECT_EQ(verdict, Verdict(VoidResult::createError("Value out of range!", "value: 101 min: 0 max: 100")));
        EXPECT_EQ(verdict.getRank(), Verdict::RANK_ERROR);
        EXPECT_EQ(validators[0]->candidates, 0);
        EXPECT_TRUE(requested.empty());
        // checkValueValidator runs only the adapter's own check, so it gives the same refusal.
        EXPECT_EQ(current->checkValueValidator(LIMIT + 1, open.getValuesTransaction()).getMessage(),
                  "Value out of range!");
    }
    {
        // A passing candidate asks for the maximum it is judged against (the maximum's read asks for
        // the current value in turn, which asks again; only the first request matters here).
        const auto open = properties->createTransaction();
        EXPECT_EQ(current->validateValue(LIMIT, open.getValuesTransaction()), Verdict::createOk());
        ASSERT_FALSE(requested.empty());
        EXPECT_EQ(requested.front(), MAXIMUM.getIndex());
        EXPECT_EQ(validators[0]->candidates, 1);
    }
    {
        // A property without a validator of its own passes any candidate on to the dependency validators.
        const auto open = properties->createTransaction();
        // MAXIMUM has no own check, so any candidate passes it and the one dependency validator is
        // asked, bringing its count to 2.
        EXPECT_EQ(maximum->checkValueValidator(12345, open.getValuesTransaction()), VoidResult::createOk());
        EXPECT_EQ(maximum->validateValue(12345, open.getValuesTransaction()), Verdict::createOk());
        EXPECT_EQ(validators[0]->candidates, 2);
    }
}

TEST_F(CandidateValidationTest, HeldValueIsJudgedAsACandidate)
{
    // A held error carrying a device code, used to show that the code does not reach the verdict.
    const VoidResult busy = VoidResult::createError("Camera is busy!", "no answer in time",
                                                    core::connection::ResultDeviceInfo::get(
                                                        core::connection::ResultDeviceInfo::BUSY));
    // The held value is looked up by id in the transaction. No value object, one of another type
    // and an empty result all read as value unknown. A held error keeps only its detail. A held
    // number is judged as a candidate: own check first, dependency validators after.
    const struct {
        const char* name;
        PropertyId id;
        OptionalResult<unsigned int> held;
        Verdict dependency;
        Verdict expected;
    } cases[] = {
        {"no value object", PropertyIds::MGC_CONTRAST_CURRENT, {}, Verdict::createOk(),
         Verdict::createError("Invalid value!", "property: MGC_CONTRAST_CURRENT value unknown")},
        {"value of another type", PropertyIds::FRAMERATE_IN_FLASH, {}, Verdict::createOk(),
         Verdict::createError("Invalid value!", "property: FRAMERATE_IN_FLASH value unknown")},
        {"never obtained", CURRENT, {}, Verdict::createOk(),
         Verdict::createError("Invalid value!", "property: FRAMERATE_CURRENT value unknown")},
        // Only the held error's detail survives; its message and device code are dropped.
        {"held error", CURRENT, ValueResult<unsigned int>::createError(busy.getMessage(), busy.getDetail(),
                                                                        busy.getSpecificInfo()),
         Verdict::createOk(), Verdict::createError("Invalid value!", "property: FRAMERATE_CURRENT error: no answer in time")},
        {"held error without detail", CURRENT, ValueResult<unsigned int>::createError("Camera is busy!", ""),
         Verdict::createOk(), Verdict::createError("Invalid value!", "property: FRAMERATE_CURRENT error: ")},
        {"own check refuses", CURRENT, ValueResult<unsigned int>(LIMIT + 5), Verdict::createOk(),
         Verdict(VoidResult::createError("Value out of range!", "value: 105 min: 0 max: 100"))},
        {"tolerated", CURRENT, ValueResult<unsigned int>(30), tolerated("A"), tolerated("A")},
        {"good", CURRENT, ValueResult<unsigned int>(30), Verdict::createOk(), Verdict::createOk()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // FRAMERATE_IN_FLASH is held as a signed value, which the unsigned adapter cannot read.
        properties->getPropertyValues()->addValue(std::make_shared<PropertyValue<int>>(PropertyIds::FRAMERATE_IN_FLASH));
        const auto validators = attach({c.dependency});
        const auto open = properties->createTransaction();
        // The held value always goes to CURRENT. The two cases naming another id pass an empty
        // one, so they test only the lookup of that id.
        store(CURRENT, c.held, open.getValuesTransaction());
        const Verdict verdict = current->validateInTransaction(c.id, open.getValuesTransaction());
        EXPECT_EQ(verdict, c.expected);
        // No verdict keeps a device code, not even the one built from the busy error.
        EXPECT_EQ(verdict.getSpecificInfo(), nullptr);
        // Without a good held value nothing is validated and nothing is asked for.
        const bool judged = c.held && c.held->isOk() && c.id == CURRENT && c.held->value() <= LIMIT;
        EXPECT_EQ(validators[0]->candidates, judged ? 1 : 0);
        EXPECT_EQ(requested.empty(), !judged);
    }
}

// Field validators of a composite value, each answering a fixed verdict and counting its calls.
struct Fields {
    // Returns one validator per verdict, each counting its calls in calls. The lambdas hold this,
    // so the Fields object must outlive the list.
    std::vector<ComponentValidator<ArticleNumber>> validators(const std::vector<Verdict>& verdicts)
    {
        // Counters restart at zero for each new list.
        calls.assign(verdicts.size(), 0);
        std::vector<ComponentValidator<ArticleNumber>> list;
        for (std::size_t i = 0; i < verdicts.size(); ++i) {
            list.push_back([this, i, verdict = verdicts[i]](const ArticleNumber&, const PropertyValues::Transaction&) {
                ++calls[i];
                return verdict;
            });
        }
        return list;
    }
    std::vector<int> calls;
};

TEST_F(CandidateValidationTest, CompositeJudgesFieldsBeforeTheWhole)
{
    const Verdict error = Verdict::createError("Invalid value!", "field");
    const Verdict generalError = Verdict::createError("Invalid combination!", "whole");
    // Fields are judged in order before the whole. A field error ends it without asking later
    // fields or the whole. Otherwise the first tolerated field verdict beats a tolerated or
    // successful whole, an error of the whole beats a tolerated field, and with no fields the
    // whole decides.
    const struct {
        const char* name;
        std::vector<Verdict> fields;
        Verdict general;
        Verdict expected;
        bool generalRuns;
    } cases[] = {
        {"no fields", {}, tolerated("Y"), tolerated("Y"), true},
        {"fields ok", {Verdict::createOk(), Verdict::createOk()}, tolerated("Y"), tolerated("Y"), true},
        {"tolerated field hides tolerated whole", {tolerated("X"), tolerated("Z")}, tolerated("Y"), tolerated("X"), true},
        {"tolerated field hides ok whole", {Verdict::createOk(), tolerated("X")}, Verdict::createOk(), tolerated("X"),
         true},
        {"error of the whole wins", {tolerated("X")}, generalError, generalError, true},
        {"field error ends it", {error, Verdict::createOk()}, Verdict::createOk(), error, false},
    };
    const auto open = properties->createTransaction();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fields fields;
        const auto validators = fields.validators(c.fields);
        bool generalRan = false;
        const Verdict verdict =
            core::validateComposite(validators, ArticleNumber{}, open.getValuesTransaction(), [&] {
                generalRan = true;
                return c.general;
            });
        EXPECT_EQ(verdict, c.expected);
        EXPECT_EQ(generalRan, c.generalRuns);
        if (!c.generalRuns) {
            // The field error stopped the fold, so the second field was never called.
            EXPECT_EQ(fields.calls, (std::vector<int>{1, 0}));
        }
    }
}

TEST_F(CandidateValidationTest, FieldIsJudgedByItsOwnPropertysAdapter)
{
    // An error with a device code, showing that this path keeps the code, unlike the held value
    // path.
    const VoidResult fieldError = VoidResult::createError("Read error!", "contrast unreadable",
                                                          core::connection::ResultDeviceInfo::get(
                                                              core::connection::ResultDeviceInfo::NO_RESPONSE));
    const auto open = properties->createTransaction();
    const auto& values = open.getValuesTransaction();
    // The error keeps its device code, with rank 0.
    const Verdict fromError = core::validateComponentField(
        ValueResult<unsigned int>::createError(fieldError.getMessage(), fieldError.getDetail(),
                                               fieldError.getSpecificInfo()),
        *current, values);
    // The verdict equals the whole error converted, device code included.
    EXPECT_EQ(fromError, Verdict(fieldError));
    // A field value is judged by the adapter of its own property: above LIMIT it fails that
    // adapter's range check, and at LIMIT it passes.
    EXPECT_EQ(core::validateComponentField(ValueResult<unsigned int>(LIMIT + 1), *current, values).getMessage(),
              "Value out of range!");
    EXPECT_EQ(core::validateComponentField(ValueResult<unsigned int>(LIMIT), *current, values), Verdict::createOk());
}

TEST_F(CandidateValidationTest, ArticleNumberAddsItsFieldsAndTheSetsRule)
{
    ArticleNumber broken;
    // Article number whose focus field holds an error.
    broken.focus = ValueResult<core::Focus::Item>::createError("Article number error", "invalid focus: X");
    const Verdict ruleError = Verdict::createError("Invalid article number!", "rule");
    const Verdict generalError = Verdict::createError("Invalid value!", "general");
    // validateArticleNumber takes the general verdict, the candidate and an optional rule. A
    // general error is returned without asking the rule, and an empty rule keeps the general
    // verdict. A successful rule keeps it too, a tolerated rule replaces it and a rule error wins.
    // A field error of the candidate becomes the verdict, and the rule is not asked.
    const struct {
        const char* name;
        Verdict general;
        ArticleNumber candidate;
        std::optional<Verdict> rule;
        Verdict expected;
        bool ruleAsked;
    } cases[] = {
        {"general refuses", generalError, ArticleNumber{}, Verdict::createOk(), generalError, false},
        {"no rule", tolerated("Y"), ArticleNumber{}, std::nullopt, tolerated("Y"), false},
        {"rule ok keeps general", tolerated("Y"), ArticleNumber{}, Verdict::createOk(), tolerated("Y"), true},
        {"tolerated rule replaces general", tolerated("Y"), ArticleNumber{}, tolerated("V"), tolerated("V"), true},
        {"rule refuses", Verdict::createOk(), ArticleNumber{}, ruleError, ruleError, true},
        {"field error", tolerated("Y"), broken, Verdict::createOk(),
         Verdict(VoidResult::createError("Article number error", "invalid focus: X")), false},
    };
    const auto open = properties->createTransaction();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        // A default-constructed validator counts as no rule; only the cases with a rule assign
        // one.
        core::ArticleNumberValidator rule;
        if (c.rule) {
            // Captures c and asked by reference; both outlive the call made in this iteration.
            rule = [&](const ArticleNumber&, const PropertyValues::Transaction&) {
                asked = true;
                return *c.rule;
            };
        }
        EXPECT_EQ(core::validateArticleNumber(c.general, c.candidate, rule, open.getValuesTransaction()), c.expected);
        EXPECT_EQ(asked, c.ruleAsked);
    }
}

} // namespace
