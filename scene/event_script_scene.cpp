#include "scene/event_script_scene.h"

#include <new>

#include "script/script_vm.h"
#include "ui/system_menu.h"

ScriptScene* ScriptScene::Create(uint32_t id) { return new (std::nothrow) ScriptScene(id); }
void ScriptScene::Destroy(ScriptScene* scene) { delete scene; }

uint32_t ScriptScene::FrameMove() {
  // The program waits while the system menu is open.
  if (!(m_pSystemMenu && m_pSystemMenu->IsOpen())) {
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
