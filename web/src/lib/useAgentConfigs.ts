import { useCallback, useState } from "react";
import { getAgentConfigs, type AgentConfigView } from "../bridge";

export type AgentConfigMap = Partial<Record<string, AgentConfigView>>;

/**
 * The agents' configurations as last read back, and whether a read is running. A failed read
 * leaves no configuration at all. Reads are not single-flight: each writes its answer when it
 * arrives, and the end of any read clears `reading`.
 */
export function useAgentConfigs() {
  const [configs, setConfigs] = useState<AgentConfigMap>({});
  const [reading, setReading] = useState(false);
  const read = useCallback(async () => {
    setReading(true);
    try {
      setConfigs({ ...(await getAgentConfigs()) });
    } catch {
      setConfigs({});
    }
    setReading(false);
  }, []);
  return { configs, reading, read };
}
