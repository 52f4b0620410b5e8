#include "script/script_scene.h"

#include <new>

#include "script/script_vm.h"
#include "ui/system_menu.h"

namespace {
// The program waits while the system menu is open.
template <class Menu>
bool SystemMenuIsOpen(const Menu* menu) {
  if constexpr (requires { menu->IsOpen(); })
    return menu && menu->IsOpen();
  else
    return false;
}
}  // namespace

ScriptScene* ScriptScene::Create(uint32_t id) { return new (std::nothrow) ScriptScene(id); }
void ScriptScene::Destroy(ScriptScene* scene) { delete scene; }

uint32_t ScriptScene::FrameMove() {
  if (!SystemMenuIsOpen(m_pSystemMenu)) {
    if (m_State == 0) {
      ResetScriptVM();
      SetScriptArchive("data\\script.vlt");
      LoadScriptProgram("start.bin");
      StartScriptProgram();
      m_State = 1;
    } else {
      // A finished or failed program is simply stepped again.
      StepScript();
    }
  }
  return SceneBase::FrameMove();
}
