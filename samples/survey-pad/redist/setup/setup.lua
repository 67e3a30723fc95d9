-- Installs the runtime's CAB through the device's CAB installer: 0 done, 2 failed. A failure leaves
-- its code for the installer's error message: the CAB installer's exit code, or the error of its
-- start when it could not be started.
function setup(folder)
  local code, ok = HalIn.executeProcess('\\Windows\\wceload.exe', '/noui "' .. folder .. '\\srtlib.cab"')
  if ok and code == 0 then
    return 0
  end
  KX_SetRedistLastError(true, code)
  return 2
end
