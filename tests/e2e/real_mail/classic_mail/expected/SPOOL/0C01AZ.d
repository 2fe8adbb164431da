From sender Tue Dec 22 10:00:00 2026 remote from mailhost
From: Alice Sender <alice@example.com>
Subject: [cm18] GMime test
To: user@example.org

--=-WYMlCNVIwZ9sUof2P2ss

Hello,
see the files.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: inner.pdf                                         
 
begin 644 inner.pdf
MJ=5?AS-UJB/3>J8YJ.N5Z.E608ASGP5NKL::R]JO^T-/C%G3GUK2H-U2L=:5
M2.PUQOTSG6VOK"NK,(KK$)+=CNC1?GYWTH^Q+!:S2S@6LA.8-^.!UHL``A8]
MN\UHUE/`HZVNY1S!/]1LP,@L\\<0/'(K0?T"0X,3JD`&N1WFP%!.Y;='PS(>
MU*M^#0Y:?+_^<4(*]/837NE.Z74$(H_(.!<HJ[U<>VUMK.Z_Q?]4EKN/K#R<
MZ9XY`H8G^*\><K5$ZE*I3?45?JMC5I_<5;/>SJ9U,CHA%O1W'<-%Y$S^Q/!*
M1/9?OCZII<-M8[7K^TK?K_OW>8Y>%.-?)96/A:X]$QG6N9:",[*/G&>S<=-*
MI4P1:87]-#M,!J*V>3/@LW?=SVO(X;V+I8/DV.G\1"A2KEF37U^'1':IV"WC
MZM=_C6.I,8LCU$T%'^M?D8D'?(2"&LWG:91AT%%3!I;W>JA/^]`=;MA-CJ_<
MC\#NB/_[(F+&,4*@,(_"T;=%T$#\%F\Z_?AV"\I/E4QPIWIK(KN-'Z>_,3[B
M83EMP\_29&JK8/"YW+G""Z,=^3A04Y8$=M\60F69Z)J-9_$`!F(L40F*CN%>
M8YF/GPC.9)N[\./DOTV]V#KT0'35EVKG[T54>91>J)#<@N\#A/^.Z2__>5\O
%D&O2!`(`
`
end
