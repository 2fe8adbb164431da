 
 
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm06] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============2831217243682626250==
 
 
 

Hello,
the files are attached.


 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: 0abc.d                                            
 
begin 644 _0abc.d
M?8SD3',^P2\3+=H;'5]6PV(4M?(&Q<&9._1<68.0$53%0+<TB#+]VAKF^^B8
M@<?P?-*(#`:-'8`LV."\I[GVV+I]?%FRA`=XM40D,@'?OEK#$I%4+E:UEAU2
MR3_4GK$\3/N+H9Z!2Y8=8H757T!)JSF\378"]Y=VMI]>,'$8OJ%>\)0_.K51
MMPS;U7H]);5_8T.2)';NM2)(%)^XX8MG)'V'2R%&3'CN*V%8=O?_"!)8H[Z6
M?HHKTQ1#"':[?V*H95NJ0;T$5T?LOB;JY(4>'L!)W(/3C<_46AU9W%3TQG2=
M:8HN:_VF2M!?1-L!F&,(G"AJ]0CYLR!;#P9$4*L&"0P31;4@"RTGFM`(T=K)
>=3$)9Y7P_PF^,5,4OY=LNA;D`_-UC3MXKI]R+5/'
`
end
