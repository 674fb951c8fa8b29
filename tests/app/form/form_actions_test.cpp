// View models and the action bus: binding order, identity of identifiers, snapshots during
// dispatch, removal, the abstract handler and the core names.

#include "app/form/klv_form_action.h"
#include "form_fixture.h"
#include "platform/foundation/digest.h"

namespace kelvra {
namespace {

using formtest::TextRowViewModel;

// Records which handlers ran and in what order. The blocks keep a pointer to this object, so it
// must be alive and in the same place whenever an action is sent.
struct Calls {
    std::vector<std::string> log;
    KLVFormActionBlock record(std::string name) {
        return [this, name](const KLVFormActionOptionsPtr&) { log.push_back(name); };
    }
};

// Copies the actions bound so far, in their order, into a new bus. Handlers bound to the view
// model after this call, or a later change of its identifier, do not reach that bus. actions() is
// null until the first binding, hence the check.
KLVFormActionBus busOf(const KLVBaseViewModel& vm) {
    KLVFormActionBus bus;
    if (vm.actions())
        for (const auto& a : *vm.actions()) bus.addAction(a);
    return bus;
}

TEST(KLVBaseViewModelTest, StartsWithAFreshUuidAndNoActions) {
    TextRowViewModel a, b;
    EXPECT_TRUE(isUUIDString(a.identifier())) << a.identifier();
    EXPECT_EQ(a.identifier().size(), 36u);
    EXPECT_EQ(a.identifier().find_first_of("abcdef"), std::string::npos) << "upper-case hexadecimal";
    EXPECT_NE(a.identifier(), b.identifier());
    EXPECT_EQ(a.actions(), nullptr);
    EXPECT_EQ(a.diffIdentifier(), a.identifier());
    EXPECT_TRUE(a.isEqualToDiffableObject(a));
    EXPECT_FALSE(a.isEqualToDiffableObject(b));
    EXPECT_EQ(a.defaultCellClass().name, "CollectionViewCell");
}

TEST(KLVBaseViewModelTest, HandlersRunInBindingOrderForTheirNameOnly) {
    Calls calls;
    auto vm = formtest::textRow();
    vm->on("didSelect", calls.record("first"));
    vm->on("longPress", calls.record("other name"));
    vm->on("didSelect", calls.record("second"));
    auto bus = busOf(*vm);
    bus.sendAction("didSelect", nullptr, vm, {});
    EXPECT_EQ(calls.log, (std::vector<std::string>{"first", "second"}));
}

TEST(KLVBaseViewModelTest, BindingAppendsToANewImmutableArray) {
    auto vm = formtest::textRow();
    // The blocks are empty because only the arrays matter here. The array taken before the second
    // binding keeps its single action, so a holder can go on reading it while handlers are added.
    vm->on("a", {});
    const auto before = vm->actions();
    vm->on("b", {});
    ASSERT_EQ(before->size(), 1u);
    ASSERT_EQ(vm->actions()->size(), 2u);
    EXPECT_EQ((*vm->actions())[0], (*before)[0]);
    EXPECT_EQ((*vm->actions())[1]->senderID(), vm->identifier());
}

TEST(KLVBaseViewModelTest, IdentifierChangesMoveTheActionsByObjectIdentity) {
    Calls calls;
    auto vm = formtest::textRow();
    const std::string oldId = vm->identifier();
    vm->on("didSelect", calls.record("handler"));
    const auto handler = (*vm->actions())[0]->handler();

    // The very same object: nothing changes.
    const auto actions = vm->actions();
    // The comparison is by text object, not by characters: handing the stored object back leaves
    // the action array itself in place.
    vm->setIdentifier(vm->identifierObject());
    EXPECT_EQ(vm->actions(), actions);

    // An equal text in another object: every action is rebuilt, handler shared.
    vm->setIdentifier(std::string(vm->identifier()));
    ASSERT_NE(vm->actions(), actions);
    ASSERT_EQ(vm->actions()->size(), 1u);
    EXPECT_NE((*vm->actions())[0], (*actions)[0]);
    EXPECT_EQ((*vm->actions())[0]->handler(), handler);

    // A new identifier: the handler follows the row.
    vm->setIdentifier("row-7");
    // The bus is filled after the renaming, since busOf copies the actions with the sender they
    // have at that moment. Sending to the old identifier then finds no handler, while sending
    // through vm uses row-7.
    auto bus = busOf(*vm);
    bus.sendActionType("didSelect", oldId, nullptr);
    EXPECT_TRUE(calls.log.empty());
    bus.sendAction("didSelect", nullptr, vm, {});
    EXPECT_EQ(calls.log, std::vector<std::string>{"handler"});
}

TEST(KLVFormActionBusTest, AHandlerBoundDuringDispatchRunsFromTheNextSend) {
    KLVFormActionBus bus;
    Calls calls;
    // A send works on the handlers present when it starts, so the first run of outer adds inner
    // too late for that send. In the second send outer adds a further inner, but only the earlier
    // one runs: the log has two entries, not three.
    bus.on("tap", "row", [&](const KLVFormActionOptionsPtr&) {
        calls.log.push_back("outer");
        bus.on("tap", "row", calls.record("inner"));
    });
    bus.sendActionType("tap", "row", nullptr);
    EXPECT_EQ(calls.log, std::vector<std::string>{"outer"});
    calls.log.clear();
    bus.sendActionType("tap", "row", nullptr);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"outer", "inner"}));
}

TEST(KLVFormActionBusTest, AHandlerRemovedDuringDispatchStillRunsInThatDispatch) {
    KLVFormActionBus bus;
    Calls calls;
    auto second = KLVFormAction::actionWithSenderID("row", "tap", calls.record("second"));
    bus.on("tap", "row", [&](const KLVFormActionOptionsPtr&) {
        calls.log.push_back("first");
        bus.removeAction(second);
    });
    bus.addAction(second);
    // The first handler removes second while second is still waiting its turn, yet both run. In
    // the next send only the first is left, and its repeated removal finds nothing to take out.
    bus.sendActionType("tap", "row", nullptr);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"first", "second"}));
    calls.log.clear();
    bus.sendActionType("tap", "row", nullptr);
    EXPECT_EQ(calls.log, std::vector<std::string>{"first"});
}

TEST(KLVFormActionBusTest, RegistryOperations) {
    KLVFormActionBus bus;
    EXPECT_TRUE(bus.actions().empty());
    Calls calls;
    auto twice = KLVFormAction::actionWithSenderID("a", "tap", calls.record("twice"));
    bus.addAction(twice);
    bus.addAction(twice);
    bus.addAction(nullptr);
    // A null action and one with an empty sender are dropped. Of the five registrations three
    // remain: twice counts two times and b once.
    bus.addAction(KLVFormAction::actionWithSenderID("", "tap", calls.record("no sender")));
    bus.on("tap", "b", calls.record("b"));
    bus.sendActionType("tap", "a", nullptr);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"twice", "twice"}));
    EXPECT_EQ(bus.actions().size(), 3u);

    // One removal takes out both entries of the same action, which leaves only b's.
    bus.removeAction(twice);
    EXPECT_EQ(bus.actions().size(), 1u);
    EXPECT_EQ(bus.actionBySenderId().count("a"), 1u);  // the emptied group stays
    bus.removeAllActionsForSenderID("b");
    EXPECT_TRUE(bus.actions().empty());
    bus.on("tap", "c", KLVFormActionBlock());
    // Unlike removeAction, this clears the groups as well, including the empty one left behind for
    // a.
    bus.removeAllActions();
    EXPECT_TRUE(bus.actionBySenderId().empty());
}

TEST(KLVFormActionBusTest, OptionsReachEveryHandlerUnchanged) {
    KLVFormActionBus bus;
    auto vm = formtest::textRow();
    std::vector<KLVFormActionOptionsPtr> seen;
    auto keep = [&](const KLVFormActionOptionsPtr& o) { seen.push_back(o); };
    bus.on("valueChanged", vm->identifier(), keep);
    bus.on("valueChanged", vm->identifier(), keep);
    // The value goes in as a std::string because userDataAs matches the stored type: reading it as
    // int gives null and no conversion. Both handlers receive the same options object, not a copy
    // each.
    bus.sendAction("valueChanged", nullptr, vm, std::string("42"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->viewModel(), vm);
    EXPECT_EQ(seen[0]->cell(), nullptr);
    ASSERT_NE(seen[0]->userDataAs<std::string>(), nullptr);
    EXPECT_EQ(*seen[0]->userDataAs<std::string>(), "42");
    EXPECT_EQ(seen[0]->userDataAs<int>(), nullptr);
}

TEST(KLVFormActionHandlerTest, AbstractHandlerRaisesAndEmptyBlockDoesNothing) {
    KLVFormActionBus bus;
    // Binding the abstract handler raises nothing. The error comes when the handler is called, and
    // the bus lets it through to the sender.
    bus.on("tap", "row", std::make_shared<KLVFormActionHandler>());
    try {
        bus.sendActionType("tap", "row", nullptr);
        FAIL() << "no error";
    } catch (const KLVNotImplementedError& error) {
        EXPECT_STREQ(error.what(), "Not implemented");
    }
    KLVFormBlockActionHandler empty(nullptr);
    // With an empty block nothing is called, so even null options cause no error.
    EXPECT_NO_THROW(empty.invokeWithOptions(nullptr));
}

TEST(KLVFormActionEnumTest, CoreNames) {
    // Actions are matched by these strings, which can differ from the accessor's name:
    // textFieldDidChanged() gives textFieldDidChange. Code that binds by literal has to use the
    // string.
    const std::vector<std::pair<std::string, std::string>> names = {
        {KLVFormActionEnum::select(), "didSelect"},
        {KLVFormActionEnum::longPress(), "longPress"},
        {KLVFormActionEnum::willDisplay(), "willDisplay"},
        {KLVFormActionEnum::didEndDisplay(), "didEndDisplay"},
        {KLVFormActionEnum::textFieldDidChanged(), "textFieldDidChange"},
        {KLVFormActionEnum::topRightButtonDidPressed(), "topRightButtonDidPressed"},
        {KLVFormActionEnum::activitiesDidChangeSelection(), "activitiesDidChangeSelection"},
        {KLVFormActionEnum::custom("myOwnName"), "myOwnName"},
    };
    for (const auto& [got, want] : names) EXPECT_EQ(got, want);

    Calls calls;
    KLVFormActionBus bus;
    bus.on(KLVFormActionEnum::custom("myOwnName"), "row", calls.record("custom"));
    bus.sendActionType("myOwnName", "row", nullptr);
    bus.sendActionType("myownname", "row", nullptr);  // exact, case-sensitive
    EXPECT_EQ(calls.log, std::vector<std::string>{"custom"});
}

}  // namespace
}  // namespace kelvra
