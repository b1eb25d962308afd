import { useEffect } from 'react';
import { navigate } from './route';

/** A signed-in user on a sign-in route is sent to the dashboard; nothing is drawn meanwhile. */
export function GoHome() {
  useEffect(() => navigate('/'), []);
  return null;
}
