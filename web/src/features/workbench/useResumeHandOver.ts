import { useEffect, useRef } from "react";
import { useLocation, useNavigate } from "react-router";
import { useEnvStore } from "../../stores/envStore";
import type { ResumeRequest } from "../../lib/agentCommands";

const requestKey = (request: ResumeRequest) => `${request.provider}:${request.sessionId}:${request.projectPath}`;

/**
 * Takes over the resume request in the current history entry's state: once the environment
 * probe has answered, each request is handled at most once per visit, and the entry is then
 * replaced by one without state, so that going back and forward never starts it again.
 */
export function useResumeHandOver(resume: (request: ResumeRequest) => void) {
  const location = useLocation();
  const navigate = useNavigate();
  const checked = useEnvStore((state) => state.checked);
  const ensureChecked = useEnvStore((state) => state.ensureChecked);
  const lastHandled = useRef<string | null>(null);
  const latestResume = useRef(resume);
  // eslint-disable-next-line react-hooks/refs -- the latest value for callbacks that outlive this drawing, in place as soon as it is drawn
  latestResume.current = resume;

  const request = (location.state as { resumeSession?: ResumeRequest } | null)?.resumeSession;

  useEffect(() => {
    if (!request) return;
    if (!checked) {
      // This effect runs again when the probe has answered.
      void ensureChecked();
      return;
    }
    const key = requestKey(request);
    if (key === lastHandled.current) return;
    lastHandled.current = key;
    latestResume.current(request);
    navigate(location.pathname, { replace: true, state: null });
  }, [request, checked, ensureChecked, navigate, location.pathname]);
}
