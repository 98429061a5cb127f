#pragma once
// The operation of the sync and verify wizard. The wizard class derives from
// PushWizardOp, so the type reads PushWizard::PUSHWIZARDOP there.

struct PushWizardOp
{
    enum PUSHWIZARDOP : int { SYNC = 0, VERIFY = 1 };
};
